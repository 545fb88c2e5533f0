/*
 * Checks how DecodeForm writes a posted body into a form that already holds values. The main test
 * runs a table of bodies in four encodings: each case starts from Before, decodes, and compares
 * the error text and all the fields with the expected form, which After builds as a set of changes
 * to the same start. Smaller tests cover boolean spellings, unsupported content types and the tag
 * form.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "internal/models/form_schema.hpp"

namespace blog::models {
namespace {

constexpr std::string_view kUrlEncoded = "application/x-www-form-urlencoded";

// Ties the fields into a tuple of references so that two forms compare in one step. A field added
// to ArticleForm must be added here too, or the tests won't notice changes to it. The form has to
// outlive the tuple.
auto Fields(const ArticleForm& f) {
  return std::tie(f.ID, f.Title, f.Image, f.URL, f.Text, f.PreviewText, f.MetaKeywords,
                  f.MetaDescription, f.IsActive, f.PublishTime, f.Tags, f.ActiveTags);
}

// What the edit page starts from: the route's id and values that an unnamed key must keep.
ArticleForm Before() {
  ArticleForm f;
  f.ID = 7;
  f.Title = "old";
  f.Text = "kept";
  f.ActiveTags = {{3, true}};
  return f;
}

// Applies the edit to a copy of the starting form, so a case names only the fields its body should
// change and all others are checked as kept.
template <class Edit>
ArticleForm After(Edit edit) {
  ArticleForm f = Before();
  edit(f);
  return f;
}

struct Case {
  std::string name;
  std::string contentType;
  std::string body;
  ArticleForm want;
  std::string error;  // empty: success
};

TEST(DecodeForm, ArticleFormFromEachKindOfBody) {
  // The parts hold traps next to plain values: a bracketed tag key, an empty tag, an image sent as
  // a file, and a key in capitals.
  const std::string mp =
      "--X\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nmp title\r\n"
      "--X\r\nContent-Disposition: form-data; name=\"tag[]\"\r\n\r\n9\r\n"
      "--X\r\nContent-Disposition: form-data; name=\"tag\"\r\n\r\n1\r\n"
      "--X\r\nContent-Disposition: form-data; name=\"tag\"\r\n\r\n\r\n"
      "--X\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n\r\nPNG\r\n"
      "--X\r\nContent-Disposition: form-data; name=\"IS_ACTIVE\"\r\n\r\non\r\n--X--\r\n";
  // On failure the error names the first bad key in body order and counts the rest. In the case of
  // three, id is one above the largest 64-bit integer, 1.0 is not an integer, and "on" has a
  // trailing blank. Values that do convert are stored all the same. Empty text sets an integer to
  // 0 and a boolean to false.
  const Case cases[] = {
      {"last value wins", std::string(kUrlEncoded), "title=a&title=b",
       After([](ArticleForm& f) { f.Title = "b"; }), ""},
      {"keys ignore letter case; id names ID", std::string(kUrlEncoded),
       "TiTlE=x&Id=12&PUBLISH_TIME=2021-03-05",
       After([](ArticleForm& f) { f.Title = "x", f.ID = 12, f.PublishTime = "2021-03-05"; }), ""},
      {"escapes and blanks kept exactly", std::string(kUrlEncoded) + "; charset=UTF-8",
       "url=a+b%21&preview_text=+&meta_keywords=%D0%B9",
       After([](ArticleForm& f) { f.URL = "a b!", f.PreviewText = " ", f.MetaKeywords = "й"; }),
       ""},
      {"empty values set empty values", std::string(kUrlEncoded),
       "title=&id=&is_active=", After([](ArticleForm& f) { f.Title = "", f.ID = 0; }), ""},
      {"tags keep every value in order", std::string(kUrlEncoded), "tag=1&tag=&tag=3%2C4",
       After([](ArticleForm& f) {
         // The escaped comma is part of the third value, so it does not split into two tags.
         f.Tags = {"1", "", "3,4"};
       }),
       ""},
      {"brackets fold, also escaped", std::string(kUrlEncoded), "tag%5B%5D=1&tag[]=2&tag=3",
       After([](ArticleForm& f) {
         // Keys are unescaped before the brackets are folded, so all three spellings feed one list
         // in body order.
         f.Tags = {"1", "2", "3"};
       }),
       ""},
      {"nested and unknown keys ignored", std::string(kUrlEncoded),
       "title[x]=y&title.x=z&tags=5&ActiveTags=5&activetags[5]=on&bogus=1", Before(), ""},
      {"bad boolean; other values still stored", std::string(kUrlEncoded), "is_active=yes&url=u",
       After([](ArticleForm& f) { f.URL = "u"; }),
       "schema: error converting value for \"is_active\""},
      {"only the last value is converted", std::string(kUrlEncoded), "is_active=yes&is_active=T",
       After([](ArticleForm& f) { f.IsActive = true; }), ""},
      {"two failures", std::string(kUrlEncoded), "is_active=2&id=abc&title=ok",
       After([](ArticleForm& f) { f.Title = "ok"; }),
       "schema: error converting value for \"is_active\" (and 1 other error)"},
      {"three failures", std::string(kUrlEncoded), "id=9223372036854775808&ID=1.0&is_active=on%20",
       Before(), "schema: error converting value for \"id\" (and 2 other errors)"},
      {"signed integers", std::string(kUrlEncoded), "id=-9223372036854775808",
       After([](ArticleForm& f) { f.ID = INT64_MIN; }), ""},
      {"multipart: plain parts by form name, keys as sent", "multipart/form-data; boundary=X", mp,
       After([](ArticleForm& f) {
         // Brackets are not folded in multipart bodies, so the 9 is missing while the empty tag is
         // kept. The image part has a filename, which makes it a file and not a form value, so
         // Image keeps its old value.
         f.Title = "mp title", f.Tags = {"1", ""}, f.IsActive = true;
       }),
       ""},
      {"json by field names", "application/json",
       R"({"Title":"j","IsActive":true,"Tags":["1","2"],"ID":5,"title_x":1,"ActiveTags":{"9":true}})",
       After([](ArticleForm& f) {
         // The unknown key title_x is skipped, and ActiveTags can't be set from a body: the
         // starting {3, true} remains and 9 is not added.
         f.Title = "j", f.IsActive = true, f.Tags = {"1", "2"}, f.ID = 5;
       }),
       ""},
      {"xml by field names", "application/xml",
       "<ArticleForm><Title>x &amp; y</Title><Tags>1</Tags><Tags>2</Tags>"
       "<IsActive>1</IsActive><title>lower</title></ArticleForm>",
       After([](ArticleForm& f) {
         // Element names match in any letter case, so the later lower-case title overwrites the
         // first one, while repeated Tags elements add up.
         f.Title = "lower", f.Tags = {"1", "2"}, f.IsActive = true;
       }),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArticleForm f = Before();
    const platform::Error e = DecodeForm(c.contentType, c.body, f);
    EXPECT_EQ(e.Text(), c.error);
    // Conversion errors carry no HTTP status, which sets them apart from the 422 for a body of an
    // unsupported type.
    EXPECT_FALSE(e.StatusCode());
    EXPECT_EQ(Fields(f), Fields(c.want));
  }
}

TEST(DecodeForm, BooleanSpellings) {
  for (std::string on : {"on", "1", "t", "T", "true", "TRUE", "True"}) {
    ArticleForm f;
    EXPECT_FALSE(DecodeForm(kUrlEncoded, "is_active=" + on, f)) << on;
    EXPECT_TRUE(f.IsActive) << on;
  }
  for (std::string off : {"0", "f", "F", "false", "FALSE", "False", ""}) {
    ArticleForm f;
    // Starts as true, so the check below proves that the value was written and not merely left at
    // its default.
    f.IsActive = true;
    EXPECT_FALSE(DecodeForm(kUrlEncoded, "is_active=" + off, f)) << off;
    EXPECT_FALSE(f.IsActive) << off;
  }
  // Spellings match exactly: "on" is accepted but "ON" is not, and "off" is refused although it
  // looks like its opposite. Blanks are not trimmed.
  for (std::string bad : {"ON", "yes", "tRUE", "2", " 1", "off"}) {
    ArticleForm f;
    EXPECT_EQ(DecodeForm(kUrlEncoded, "is_active=" + bad, f).Text(),
              "schema: error converting value for \"is_active\"")
        << bad;
  }
}

TEST(DecodeForm, UnsupportedBodiesAre422) {
  for (std::string type : {"text/plain", "", "multipart/mixed; boundary=X", "application/jsonp"}) {
    ArticleForm f = Before();
    const platform::Error e = DecodeForm(type, "title=x", f);
    if (type == "application/jsonp") {  // matched by prefix, read as JSON
      EXPECT_TRUE(e.Text().starts_with("json: ")) << e.Text();
      continue;
    }
    EXPECT_EQ(e.StatusCode(), 422) << type;
    EXPECT_EQ(e.Text(), "Unprocessable Entity");
    // The type is refused before anything is written, so the form is still as it was.
    EXPECT_EQ(Fields(f), Fields(Before()));
  }
}

TEST(DecodeForm, TagFormKeepsUnnamedStoredValues) {
  TagForm f{.ID = 4, .Tag = "stored", .URL = "stored-url"};
  // ID matches the id field whatever its case, so a body can replace the stored id. The key tags
  // is not a field of this form and is ignored.
  EXPECT_FALSE(DecodeForm(kUrlEncoded, "url=new&ID=5&tags=x", f));
  EXPECT_EQ(std::tie(f.ID, f.Tag, f.URL), std::make_tuple(5, "stored", "new"));
  // A key that is present with no value clears the field, unlike a key that is missing.
  EXPECT_FALSE(DecodeForm(kUrlEncoded, "Tag=", f));
  EXPECT_EQ(f.Tag, "");
}

}  // namespace
}  // namespace blog::models
