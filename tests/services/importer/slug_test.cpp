/*
 * Checks the slug an imported article gets from its raw address, and the key that different
 * spellings of one old address reduce to. The tests share no state: each compares inputs with
 * exact expected results. Key takes a whole address, RequestKey a path and a query string apart,
 * and both must arrive at the same key.
 */
#include "internal/services/importer/slug.hpp"

#include <gtest/gtest.h>

#include "internal/helpers/old_address/old_address.hpp"

namespace {

using blog::importer::ImportedSlug;

// In these rows the flag is true exactly when the slug differs from the raw address, so cutting to
// 255 bytes or falling back to "post-1" counts too. The fallback steps in when only separators
// remain, as with the hard and soft signs between dashes.
TEST(ImportedSlug, KeepsWhatAnAddressCarriesAndSpellsTheRestInLatin) {
  struct Case {
    std::string_view raw;
    std::string_view slug;
    bool transliterated;
  };
  // The table holds views into this string, so it has to outlive the loop.
  const std::string tooLong(300, 'a');
  for (const Case& c : std::initializer_list<Case>{
           {"hello-world_2.0", "hello-world_2.0", false},
           {"%d0%bf%d1%80%d0%b8%d0%b2%d0%b5%d1%82-%d0%bc%d0%b8%d1%80", "privet-mir", true},
           {"%D0%A9%D1%83%D0%BA%D0%B0", "shchuka", true},
           {"Upper Case!", "upper-case", true},
           {"--%d1%8a%d1%8c--", "post-1", true},
           {"", "post-1", true},
           {"%zz", "zz", true},
           {"..", "post-1", true},
           {tooLong, std::string_view(tooLong).substr(0, 255), true},
       }) {
    const auto slug = ImportedSlug(c.raw, "post-1");
    EXPECT_EQ(slug.slug, c.slug) << c.raw;
    EXPECT_EQ(slug.transliterated, c.transliterated) << c.raw;
  }
}

TEST(OldAddressKey, OneKeyForEverySpellingOfAnAddress) {
  using blog::old_address::Key;
  using blog::old_address::RequestKey;
  EXPECT_EQ(Key("https://old.example.ru/2019/05/%d0%bf%d1%80/"), "/2019/05/пр");
  EXPECT_EQ(RequestKey("/2019/05/%D0%BF%D1%80", ""), "/2019/05/пр");
  EXPECT_EQ(RequestKey("/2019/05/%D0%BF%D1%80//", "utm=1"), "/2019/05/пр");
  EXPECT_EQ(Key("https://old.example.ru/?p=123#comments"), "/?p=123");
  EXPECT_EQ(RequestKey("/", "utm_source=x&p=123"), "/?p=123");
  EXPECT_EQ(RequestKey("/", "page_id=7"), "/?page_id=7");
  // The value must be digits throughout: "12a" is ignored and the key is that of the plain main
  // page.
  EXPECT_EQ(RequestKey("/", "p=12a"), "/");
  EXPECT_EQ(Key("https://old.example.ru"), "/");
  EXPECT_EQ(Key("/Category/Go/"), "/category/go");
  EXPECT_EQ(RequestKey("/bad%zz", ""), std::nullopt);
  EXPECT_EQ(RequestKey("/x", "p=1"), std::nullopt);  // a number only on the main page
  EXPECT_EQ(RequestKey("/" + std::string(300, 'a'), ""), std::nullopt);
}

}  // namespace
