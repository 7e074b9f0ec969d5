#pragma once
// Texts that a model keeps for as long as it lives, held as views. Most texts of a large
// dialogue stand in its source exactly as they are meant (a string without escapes), so a text
// that lies in the source is kept as the view it is, and the source is kept for it; any other
// text is copied into blocks that never move. A copy of a store shares what it holds.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace ddf {

class TTextStore {
 public:
  // Texts inside source are kept without a copy from now on. The store and its copies share the
  // source, so that those texts live as long as they do.
  void UseSource(platform::SharedText source);

  // A view of text that lives as long as the store or a copy of it.
  std::string_view Keep(std::string_view text);

 private:
  struct TState {
    // Every source the store has used: views into each may be kept.
    std::vector<platform::SharedText> Sources;
    std::vector<std::unique_ptr<char[]>> Blocks;
    size_t BlockSize = 0;  // size of the last block
    size_t Used = 0;       // bytes of the last block given out
  };
  bool InSource(std::string_view text) const;

  std::string_view source_;       // where texts are kept without a copy
  std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

}  // namespace ddf
