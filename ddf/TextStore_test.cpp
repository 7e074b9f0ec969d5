#include "ddf/TextStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ddf {
namespace {

bool Inside(std::string_view part, const std::string& whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

TEST(TextStoreTest, TextsOfTheSourceAreNotCopiedAndOthersOutliveTheirOrigin) {
  const std::string source = "\"plain text\" \"with \\\"escape\\\"\"";
  TTextStore store;
  store.UseSource(source);
  const std::string_view plain = store.Keep(std::string_view(source).substr(1, 10));
  EXPECT_EQ(plain, "plain text");
  EXPECT_EQ(plain.data(), source.data() + 1);

  std::optional<std::string> made = std::string("with \"escape\" made long enough to need the heap");
  const std::string_view copied = store.Keep(*made);
  EXPECT_FALSE(Inside(copied, *made));
  made.reset();
  EXPECT_EQ(copied, "with \"escape\" made long enough to need the heap");
  EXPECT_TRUE(store.Keep("").empty());
}

TEST(TextStoreTest, AdoptedSourceKeepsItsTextsForTheStoreAndItsCopies) {
  // A short source is held inside its string object and moves with it; a long one keeps its
  // place. Either way every view kept before reads the same afterwards.
  for (const std::string& text : {std::string("\"short\""), "\"" + std::string(5000, 'x') + "\""}) {
    SCOPED_TRACE(text.size());
    std::optional<TTextStore> store(std::in_place);
    std::string bytes = text;
    store->UseSource(bytes);
    const std::string_view before = store->Keep(std::string_view(bytes).substr(1, text.size() - 2));
    // Many texts of every size besides, so that the copies fill more than one block.
    std::vector<std::pair<std::string_view, std::string>> others;
    for (size_t n = 1; n < 300000; n = n * 3 + 1) {
      const std::string other(n, static_cast<char>('a' + others.size() % 26));
      others.emplace_back(store->Keep(other), other);
    }
    store->AdoptSource(std::move(bytes));
    bytes.assign(text.size(), '?');
    const std::string_view after = store->Rebase(before);
    const TTextStore copy = *store;
    store.reset();
    EXPECT_EQ(after, text.substr(1, text.size() - 2));
    for (const auto& [kept, expected] : others) EXPECT_EQ(kept, expected);
    (void)copy;
  }
}

}  // namespace
}  // namespace ddf
