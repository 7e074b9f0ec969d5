/*
 * Keeps texts as views for as long as a model lives. A text that lies inside the current source is
 * returned as it is. Any other text is copied into the newest block of a chain whose blocks never
 * move once handed out. All state sits behind a shared pointer, so copies of a store share its
 * sources and blocks, and the views outlive the store itself.
 */
#include "ddf/TextStore.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace ddf {

namespace {

constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;

// Whether part lies inside whole; compared as addresses, which std::less orders for any pointers.
bool Within(std::string_view part, std::string_view whole) {
  if (whole.empty() || part.empty()) return false;
  const std::less_equal<const char*> atMost;
  return atMost(whole.data(), part.data()) && atMost(part.data() + part.size(), whole.data() + whole.size());
}

}  // namespace

bool TTextStore::InSource(std::string_view text) const { return Within(text, source_); }

void TTextStore::UseSource(platform::SharedText source) {
  source_ = source ? std::string_view(*source) : std::string_view();
  if (!source) return;
  std::vector<platform::SharedText>& sources = state_->Sources;
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(std::move(source));
}

std::string_view TTextStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (InSource(text)) return text;
  TState& s = *state_;
  // Block sizes are 16 KiB, 32 KiB and so on, doubling up to 1 MiB; a longer text gets a block of
  // its own size. The rest of the previous block is left unused.
  if (s.Blocks.empty() || s.Used + text.size() > s.BlockSize) {
    const size_t grown = s.Blocks.empty() ? kFirstBlock : std::min(2 * s.BlockSize, kLargestBlock);
    const size_t bytes = std::max(grown, text.size());
    s.Blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    s.BlockSize = bytes;
    s.Used = 0;
  }
  char* at = s.Blocks.back().get() + s.Used;
  std::memcpy(at, text.data(), text.size());
  s.Used += text.size();
  return std::string_view(at, text.size());
}

}  // namespace ddf
