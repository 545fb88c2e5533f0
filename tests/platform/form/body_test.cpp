/*
 * Tests how request bodies become values, from reading the content type to filling a struct.
 * Decode picks the URL-encoded, multipart, JSON or XML reader by content type and stores what it
 * finds in a Probe through the schema; the lower parsers and FirstValue are also called directly.
 * An Error tests false on success, and its text starts with the layer that failed, such as "json:
 * " or "schema: ". A failed decode can leave values already stored, so tests that look at the
 * target afterwards depend on what it held before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal/platform/form/content_type.hpp"
#include "internal/platform/form/decode.hpp"
#include "internal/platform/form/first_value.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/form/quote.hpp"
#include "internal/platform/form/urlencoded.hpp"

namespace platform::form {
namespace {

// One field for each kind of value under test: integer, text, boolean and repeated text.
struct Probe {
  std::int64_t ID = 0;
  std::string Name;
  bool On = false;
  std::vector<std::string> Items;
};

// The second string is the key in form bodies, such as "item" for Items; JSON and XML go by the
// first. The static is built on the first call and shared by later ones.
const Schema<Probe>& ProbeSchema() {
  static const Schema<Probe> schema{"Probe",
                                    {{"ID", "", &Probe::ID},
                                     {"Name", "name", &Probe::Name},
                                     {"On", "on", &Probe::On},
                                     {"Items", "item", &Probe::Items}}};
  return schema;
}

Error DecodeProbe(std::string_view contentType, std::string_view body, Probe& p) {
  return Decode(contentType, body, ProbeSchema(), p);
}

constexpr std::string_view kUrlEncoded = "application/x-www-form-urlencoded";

TEST(ContentType, NormalisesSuffixesParametersAndCase) {
  // A "+" suffix replaces the subtype and drops the parameters. The plus in "boundary=a+b" cuts
  // the parameter off too, so a boundary has to be read from the original header, not from the
  // normalised one. "text+plain" has no slash and stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"Application/JSON; Charset=UTF-8", "application/json; charset=utf-8"},
      {"application/vnd.api+json", "application/json"},
      {"application/vnd.api+json; q=1", "application/json"},
      {"multipart/form-data; boundary=a+b", "multipart/form-data"},
      {"application/soap+xml", "application/xml"},
      {"text+plain", "text+plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseContentType(in), out) << in;

  EXPECT_EQ(ClassifyContentType("application/problem+json"), BodyKind::Json);
  EXPECT_EQ(ClassifyContentType("APPLICATION/X-WWW-FORM-URLENCODED;charset=utf-8"),
            BodyKind::UrlEncoded);
  EXPECT_EQ(ClassifyContentType("text/xml"), BodyKind::Xml);
  EXPECT_EQ(ClassifyContentType("multipart/mixed; boundary=x"), BodyKind::Unsupported);
  EXPECT_EQ(ClassifyContentType(""), BodyKind::Unsupported);
  // Inside quotes a semicolon doesn't end the value and an escaped quote loses its backslash. The
  // parameter name matches in any case.
  EXPECT_EQ(ContentTypeParam(R"(multipart/form-data; BOUNDARY="a \"b\"; c")", "boundary"),
            "a \"b\"; c");
}

TEST(UrlEncoded, DecodesEscapesAndFoldsBrackets) {
  // A plus becomes a space and %21 becomes "!", but incomplete or invalid escapes stay as typed:
  // "100%", "%zz%4". A key without "=" gets an empty value.
  EXPECT_EQ(ParseUrlEncoded("a+b%21=100%&%zz%4"), (Pairs{{"a b!", "100%"}, {"%zz%4", ""}}));
  // The empty piece between two ampersands is skipped, while an empty key is kept. Only the first
  // "=" splits, so c is "x=y".
  EXPECT_EQ(ParseUrlEncoded("a=1&&b&=2&c=x=y"),
            (Pairs{{"a", "1"}, {"b", ""}, {"", "2"}, {"c", "x=y"}}));
  // Each closed bracket pair turns into a dotted step and an empty pair vanishes. An unclosed
  // bracket leaves the key untouched.
  const std::pair<std::string, std::string> folds[] = {
      {"tag[]", "tag"}, {"a[b]", "a.b"}, {"a[b][]", "a.b"},  {"a[b][c]", "a.b.c"},
      {"a[b", "a[b"},   {"[x]", ".x"},   {"plain", "plain"},
  };
  for (const auto& [in, out] : folds) EXPECT_EQ(FoldBrackets(in), out) << in;
}

// Builds one body for several tests, with text before the first boundary and after the last that a
// reader must ignore. The parts cover a line break inside the content, an unquoted name with no
// content, a file, a part without a name, and an escaped name.
std::string Multipart(std::string_view nl, std::string_view boundary) {
  std::string b = "preamble";
  b += nl;
  const auto part = [&](std::string_view headers, std::string_view content) {
    b += "--" + std::string(boundary) + std::string(nl) + std::string(headers) + std::string(nl) +
         std::string(nl) + std::string(content) + std::string(nl);
  };
  part("Content-Disposition: form-data; name=\"name\"", "line one\r\nline two");
  part("content-disposition: form-data; name=item", "");
  part("Content-Disposition: form-data; name=\"item\"; filename=\"a.txt\"", "file body");
  part("Content-Disposition: form-data", "nameless");
  // The content "--Bx" begins like the boundary "--B" but must be read as content.
  part("Content-Disposition: form-data; name=\"odd \\\"key\\\"\"\r\nContent-Type: text/plain",
       "--" + std::string(boundary) + "x");
  b += "--" + std::string(boundary) + "--" + std::string(nl) + "epilogue";
  return b;
}

TEST(Multipart, ReadsPlainPartsWithCrlfOrLf) {
  // Five parts give three pairs: the file part and the nameless part are left out.
  const Pairs expected{{"name", "line one\r\nline two"}, {"item", ""}, {"odd \"key\"", "--Bx"}};
  auto crlf = ParseMultipart("multipart/form-data; boundary=B", Multipart("\r\n", "B"));
  ASSERT_TRUE(crlf) << crlf.error().Text();
  EXPECT_EQ(*crlf, expected);
  auto lf = ParseMultipart("multipart/form-data; boundary=\"B\"", Multipart("\n", "B"));
  ASSERT_TRUE(lf) << lf.error().Text();
  // The LF run compares entries 1 and 2 alone; entry 0 has a CRLF of its own in its content.
  EXPECT_EQ((*lf)[1], expected[1]);
  EXPECT_EQ((*lf)[2], expected[2]);
}

TEST(Multipart, ReadsFilePartsWithTheirClientNames) {
  const std::string body = Multipart("\r\n", "B");
  auto files = ParseMultipartFiles("multipart/form-data; boundary=B", body);
  ASSERT_TRUE(files) << files.error().Text();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].name, "item");
  EXPECT_EQ((*files)[0].fileName, "a.txt");
  EXPECT_EQ((*files)[0].content, "file body");
  // The first 200 bytes end within the file part's headers. Without a closing boundary the whole
  // call fails instead of returning a partial list.
  EXPECT_FALSE(ParseMultipartFiles("multipart/form-data; boundary=B", body.substr(0, 200)));
}

TEST(Multipart, MalformedBodiesFailWithTheParserError) {
  const std::string good = Multipart("\r\n", "B");
  // The boundary of 71 characters is one longer than multipart allows. The last two rows break the
  // part itself: headers that never end, and a header line without a colon.
  const std::pair<std::string, std::string> cases[] = {
      {"multipart/form-data", good},             // no boundary parameter
      {"multipart/form-data; boundary=", good},  // empty boundary
      {"multipart/form-data; boundary=" + std::string(71, 'b'), good},
      {"multipart/form-data; boundary=C", good},                             // wrong boundary
      {"multipart/form-data; boundary=B", ""},                               // empty body
      {"multipart/form-data; boundary=B", good.substr(0, good.size() / 2)},  // truncated
      {"multipart/form-data; boundary=B", "--B\r\nContent-Disposition: form-data; name=a\r\n"},
      {"multipart/form-data; boundary=B", "--B\r\nno colon here\r\n\r\nx\r\n--B--"},
  };
  for (const auto& [type, body] : cases) {
    Probe p;
    const Error e = DecodeProbe(type, body, p);
    ASSERT_TRUE(e) << type << " / " << body.size();
    EXPECT_TRUE(e.Text().starts_with("multipart: ")) << e.Text();
    // A malformed body carries no status code of its own.
    EXPECT_FALSE(e.StatusCode());
  }
}

TEST(Decode, HugeAndRepeatedKeysAndInvalidUtf8) {
  Probe p;
  const std::string longKey(10'000, 'k');
  std::string body = longKey + "=1&name=" + std::string(10'000, 'n');
  for (int i = 0; i < 10'000; ++i) body += "&item=" + std::to_string(i);
  body += "&on=%FF";
  // The byte FF is no boolean, so "on" fails and the error names the form key. The unknown long
  // key is ignored, and Name and all 10,000 items are still stored.
  const Error e = DecodeProbe(kUrlEncoded, body, p);
  EXPECT_EQ(e.Text(), "schema: error converting value for \"on\"");
  EXPECT_EQ(p.Name.size(), 10'000u);
  ASSERT_EQ(p.Items.size(), 10'000u);
  EXPECT_EQ(p.Items.back(), "9999");

  Probe q;
  // Text fields take invalid UTF-8 byte for byte; the JSON reader refuses it.
  EXPECT_FALSE(DecodeProbe(kUrlEncoded, "name=%FF%FE%C3", q));
  EXPECT_EQ(q.Name, "\xFF\xFE\xC3");
  EXPECT_EQ(Quote("a\"\\\n\x01\xFFё\xC2\x85"), R"("a\"\\\n\x01\xffё\u0085")");
}

TEST(Decode, JsonByFieldNames) {
  Probe p{.ID = 1, .Name = "keep", .On = false, .Items = {}};
  // Field names match in any case, so "id" sets ID. A null leaves Name at "keep", and the unknown
  // "Other" is skipped with all its nesting.
  EXPECT_FALSE(DecodeProbe("application/json",
                           R"({"id": 9, "On": true, "Items": ["a", ""], "name": null,
                               "Other": {"deep": [[[1]]]}})",
                           p));
  EXPECT_EQ(p.ID, 9);
  EXPECT_EQ(p.Name, "keep");
  EXPECT_TRUE(p.On);
  EXPECT_EQ(p.Items, (std::vector<std::string>{"a", ""}));

  // Skipping an unknown field must cope with 100,000 nested arrays, where one call per level could
  // exhaust the stack. The unclosed million below must end in an error, not a crash.
  const std::string deep =
      "{\"Other\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  EXPECT_FALSE(DecodeProbe("application/json", deep, p));
  const std::string unclosed = "{\"Other\":" + std::string(1'000'000, '[');
  EXPECT_TRUE(DecodeProbe("application/json", unclosed, p).Text().starts_with("json: "));

  // Values aren't coerced: the text "true" is no boolean and 1.5 no integer. 9223372036854775808
  // is one more than an int64 can hold.
  const std::pair<std::string, std::string> bad[] = {
      {R"({"On": "true"})", R"(json: value of the wrong kind for field "On")"},
      {R"({"ID": 1.5})", R"(json: value of the wrong kind for field "ID")"},
      {R"({"ID": 9223372036854775808})", R"(json: value of the wrong kind for field "ID")"},
      {R"({"Items": ["a", 1]})", R"(json: value of the wrong kind for field "Items")"},
      {R"({"Name": ["a"]})", R"(json: value of the wrong kind for field "Name")"},
      {R"(["a"])", "json: body is not an object"},
      {"\"x\"", "json: body is not an object"},
  };
  for (const auto& [body, text] : bad)
    EXPECT_EQ(DecodeProbe("application/json", body, p).Text(), text);
  // Empty, unfinished, invalid UTF-8, and a second value after the first.
  for (std::string body : {"", "{", "{\"Name\": \"\xFF\"}", "{} {}"}) {
    EXPECT_TRUE(DecodeProbe("application/json", body, p).Text().starts_with("json: ")) << body;
  }
}

TEST(Decode, XmlByFieldNamesWithoutEntityExpansion) {
  Probe p{.ID = 0, .Name = "keep", .On = false, .Items = {}};
  // Repeated Items elements add to the list, and Name keeps its value because its element is
  // absent. &#x42; and &#67; are B and C, and CDATA text is taken literally.
  EXPECT_FALSE(DecodeProbe("text/xml; charset=utf-8",
                           "<?xml version=\"1.0\"?><Probe><ID>4</ID><On>true</On>"
                           "<Items>a &amp; &#x42;&#67;</Items><Items><![CDATA[<&>]]></Items>"
                           "<Unknown>x</Unknown></Probe>",
                           p));
  EXPECT_EQ(p.ID, 4);
  EXPECT_EQ(p.Name, "keep");
  EXPECT_TRUE(p.On);
  EXPECT_EQ(p.Items, (std::vector<std::string>{"a & BC", "<&>"}));

  // Expanded, c would be 8 times 10 times 10 characters, 800 from one reference. The document type
  // is refused before that, so Name stays empty.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "<Probe><Name>&c;</Name></Probe>";
  Probe q;
  EXPECT_EQ(DecodeProbe("application/xml", laughs, q).Text(),
            "xml: document type declarations are not accepted");
  EXPECT_EQ(q.Name, "");
  // The same refusal covers an entity that points to a local file, so its content never reaches
  // Name.
  const std::string external =
      "<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Probe><Name>&x;</Name></Probe>";
  EXPECT_TRUE(DecodeProbe("application/xml", external, q));
  EXPECT_EQ(DecodeProbe("application/xml", "<Probe><Name>&x;</Name></Probe>", q).Text(),
            "xml: unknown entity reference in element \"Name\"");
  EXPECT_EQ(DecodeProbe("application/xml", "<Probe><On>yes</On></Probe>", q).Text(),
            "xml: cannot convert the value of element \"On\"");
  for (std::string body : {"", "<Probe>", "<a></b>", "<Probe><Name>&#0;</Name></Probe>"}) {
    EXPECT_TRUE(DecodeProbe("application/xml", body, q).Text().starts_with("xml: ")) << body;
  }
  // q was reused for all the failing bodies above, so this shows that none of them stored a Name.
  EXPECT_EQ(q.Name, "");
}

TEST(FirstValue, QueryThenUrlEncodedBodyThenMultipartPart) {
  // The first "action" part is a file and must be passed over, so the answer is "apply", not
  // "file"; "second" comes too late.
  const std::string mp =
      "--B\r\nContent-Disposition: form-data; name=\"action\"; filename=\"f\"\r\n\r\nfile\r\n"
      "--B\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\napply\r\n"
      "--B\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nsecond\r\n--B--\r\n";
  // An empty value counts as absent: "action=" in the query moves on to the body, where "save+it"
  // gives "save it". Brackets aren't folded here, so "action[]" doesn't match, and a multipart
  // body with the wrong boundary gives an empty result, not an error.
  struct Case {
    std::string query, type, body, want;
  } cases[] = {
      {"action=apply&action=save", "", "", "apply"},
      {"action=&x=1", std::string(kUrlEncoded), "action=save+it&action=x", "save it"},
      {"Action=q", std::string(kUrlEncoded), "x=1", ""},  // keys compare exactly
      {"action=", "multipart/form-data; boundary=B", mp, "apply"},
      {"", "multipart/form-data; boundary=C", mp, ""},
      {"", "text/plain", "action=save", ""},
      {"action%5B%5D=x", std::string(kUrlEncoded), "action[]=y", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstValue(c.query, c.type, c.body, "action"), c.want) << c.query << " " << c.body;
  }
}

}  // namespace
}  // namespace platform::form
