/*
 * Checks how WordPress post content becomes HTML: editor comments go, paragraphs and line breaks
 * are added, code and caption shortcodes turn into elements, and other shortcodes stay as text but
 * are reported. The conversions are rows of one table run through a single parameterized test; two
 * plain tests cover the reported shortcodes and the search for upload addresses. Output is
 * compared as an exact string, so the newlines between blocks count as well.
 */
#include "internal/services/importer/wordpress_content.hpp"
#include "internal/services/importer/batches.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using blog::importer::AddressesWith;
using blog::importer::ConvertWordPressContent;
using ::testing::ElementsAre;

struct Case {
  // The instantiation uses this as the test's name, so it must be unique among the rows and hold
  // only ASCII letters, digits and underscores.
  const char* name;
  const char* content;
  const char* html;
};

// The instantiation registers its tests as "Content/Conversion", which lets the plain tests below
// use the suite name Conversion without this fixture.
class Conversion : public ::testing::TestWithParam<Case> {};

TEST_P(Conversion, GivesTheHTMLWordPressRenders) {
  EXPECT_EQ(ConvertWordPressContent(GetParam().content).html, GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Content, Conversion,
    ::testing::Values(
        Case{"BlockCommentsGoTheirHTMLStays",
             "<!-- wp:paragraph -->\n<p>Текст</p>\n<!-- /wp:paragraph -->\n\n<!-- wp:image "
             "{\"id\":7} -->\n<figure><img src=\"a.png\"/></figure>\n<!-- /wp:image -->",
             "<p>Текст</p>\n<figure><img src=\"a.png\"/></figure>"},
        Case{"OtherCommentsStay", "<!-- заметка -->\n\nТекст", "<!-- заметка -->\n<p>Текст</p>"},
        Case{"ParagraphsFromDoubleNewlinesBreaksFromSingleOnes", "Раз\nдва\r\n\r\n\n\nтри",
             "<p>Раз<br />\nдва</p>\n<p>три</p>"},
        Case{"BlockElementsAreNotWrapped", "<h2>Заголовок</h2>\n\n<ul><li>a</li></ul>",
             "<h2>Заголовок</h2>\n<ul><li>a</li></ul>"},
        Case{"BlankLinesInsidePreformattedStay", "<pre>a\n\nb</pre>\n\nc",
             "<pre>a\n\nb</pre>\n<p>c</p>"},
        Case{"CodeShortcodeWithItsLanguageEscaped",
             "[code lang=\"cpp\"]\nif (a < b && c) {}\n\nx &amp; y[/code]",
             "<pre><code class=\"language-cpp\">if (a &lt; b &amp;&amp; c) {}\n\nx &amp; "
             "y</code></pre>"},
        Case{"SourcecodeShortcodeNamesItsLanguage",
             "[sourcecode language='Python']print(1)[/sourcecode]",
             "<pre><code class=\"language-python\">print(1)</code></pre>"},
        Case{"CodeWithoutLanguage", "[code]x[/code]", "<pre><code>x</code></pre>"},
        Case{"LanguageCannotBreakTheAttribute", "[code lang='c\"><script>']x[/code]",
             "<pre><code class=\"language-cscript\">x</code></pre>"},
        Case{"CaptionBecomesAFigure",
             "[caption id=\"a\" width=\"300\"]<a href=\"b.png\"><img src=\"b.png\" /></a> "
             "Подпись[/caption]",
             "<figure><a href=\"b.png\"><img src=\"b.png\" "
             "/></a><figcaption>Подпись</figcaption></figure>"},
        Case{"UnclosedCodeStaysText", "[code]x", "<p>[code]x</p>"},
        Case{"MarkdownLinkIsNoShortcode", "[текст](http://x)", "<p>[текст](http://x)</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Conversion, NamesTheShortcodesItLeavesAsText) {
  const auto converted =
      ConvertWordPressContent("[gallery ids=\"1,2\"]\n\n[embed]http://v[/embed] [gallery] [1] [x]");
  // Each name is listed once and in alphabetical order, not in order of appearance: "gallery"
  // comes first in the text and occurs twice. "[1]" is not taken for a shortcode.
  EXPECT_THAT(converted.unknownShortcodes, ElementsAre("embed", "gallery", "x"));
  EXPECT_EQ(converted.html,
            "<p>[gallery ids=\"1,2\"]</p>\n<p>[embed]http://v[/embed] [gallery] [1] [x]</p>");
}

// The address in both the link and the image is returned once, the one outside the uploads is
// skipped, and the order is that of first appearance.
TEST(Conversion, FindsTheAddressesIntoTheUploads) {
  EXPECT_THAT(
      AddressesWith("<a href=\"https://o/wp-content/uploads/a.png\"><img "
                    "src=\"https://o/wp-content/uploads/a.png\"></a><img src=\"/other/b.png\">"
                    "<img src=\"https://o/wp-content/uploads/2019/c.jpg\">",
                    "/wp-content/uploads/"),
      ElementsAre("https://o/wp-content/uploads/a.png", "https://o/wp-content/uploads/2019/c.jpg"));
}

}  // namespace
