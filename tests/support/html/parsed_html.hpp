#pragma once

// What an HTML parser that is not ours sees in a document: Debian's Python and the standard
// library's html.parser, with character references decoded as that parser decodes them.
//
//   auto seen = test_support::ParsedHtml({page, other});
//   ASSERT_TRUE(seen) << seen.error();
//   EXPECT_EQ((*seen)[0].text, (*seen)[1].text);

#include <expected>
#include <string>
#include <vector>

namespace test_support {

struct SeenHtml {
  std::string text;               // the text of the document, references decoded
  std::vector<std::string> tags;  // "<span class=\"x\">", "</span>": attributes by name
};

// One parse for all the documents, in their order; the parser's complaint when it fails.
std::expected<std::vector<SeenHtml>, std::string> ParsedHtml(
    const std::vector<std::string>& documents);

}  // namespace test_support
