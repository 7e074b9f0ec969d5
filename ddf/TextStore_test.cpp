#include "ddf/TextStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ddf {
namespace {

bool Inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

TEST(TextStoreTest, TextsOfTheSourceAreNotCopiedAndOthersOutliveTheirOrigin) {
  const platform::SharedText shared = platform::ShareText("\"plain text\" \"with \\\"escape\\\"\"");
  const std::string_view source = *shared;
  TTextStore store;
  store.UseSource(shared);
  const std::string_view plain = store.Keep(source.substr(1, 10));
  EXPECT_EQ(plain, "plain text");
  EXPECT_EQ(plain.data(), source.data() + 1);

  std::optional<std::string> made = std::string("with \"escape\" made long enough to need the heap");
  const std::string_view copied = store.Keep(*made);
  EXPECT_FALSE(Inside(copied, *made));
  made.reset();
  EXPECT_EQ(copied, "with \"escape\" made long enough to need the heap");
  EXPECT_TRUE(store.Keep("").empty());
}

TEST(TextStoreTest, SharedSourceKeepsItsTextsForTheStoreAndItsCopies) {
  // A short text is held inside its string object, a long one on the heap. Either way the views
  // of the store and of its copies read the same after every other holder of the source, and the
  // store itself, are gone.
  for (const std::string& text : {std::string("\"short\""), "\"" + std::string(5000, 'x') + "\""}) {
    SCOPED_TRACE(text.size());
    std::optional<TTextStore> store(std::in_place);
    platform::SharedText source = platform::ShareText(text);
    store->UseSource(source);
    const std::string_view kept = store->Keep(std::string_view(*source).substr(1, text.size() - 2));
    EXPECT_EQ(kept.data(), source->data() + 1);
    // Many texts of every size besides, so that the copies fill more than one block.
    std::vector<std::pair<std::string_view, std::string>> others;
    for (size_t n = 1; n < 300000; n = n * 3 + 1) {
      const std::string other(n, static_cast<char>('a' + others.size() % 26));
      others.emplace_back(store->Keep(other), other);
    }
    // A second source: the texts of the first stay with the store.
    store->UseSource(platform::ShareText("\"second\""));
    source.reset();
    const TTextStore copy = *store;
    store.reset();
    EXPECT_EQ(kept, text.substr(1, text.size() - 2));
    for (const auto& [view, expected] : others) EXPECT_EQ(view, expected);
    (void)copy;
  }
}

}  // namespace
}  // namespace ddf
