#include "internal/platform/html/fragment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform::html {
namespace {

std::string_view Written(std::string_view source, SourceRange range) {
  return source.substr(range.begin, range.end - range.begin);
}

std::size_t FirstElement(const Fragment& fragment, std::string_view tag) {
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    if (fragment[i].IsElement(tag)) return i;
  }
  return Node::kNoParent;
}

TEST(HtmlFragment, KeepsWhereEachNodeWasWrittenAndDecodesWhatItSays) {
  const std::string source =
      "<H2 Class='a&amp;b' hidden>Кэш &amp; <code>пул</code></H2>\n<p>текст &lt;1&gt;</p>";
  const auto fragment = Fragment::Parse(source);

  const std::size_t h2 = FirstElement(fragment, "h2");
  ASSERT_NE(h2, Node::kNoParent);
  const Node& heading = fragment[h2];
  EXPECT_EQ(Written(source, heading.source), "<H2 Class='a&amp;b' hidden>");
  EXPECT_EQ(Written(source, heading.end_tag), "</H2>");
  EXPECT_EQ(source.substr(heading.source.begin, heading.name_end - heading.source.begin), "<H2");
  ASSERT_EQ(heading.attributes.size(), 2u);
  EXPECT_EQ(heading.attributes[0].name, "class");
  EXPECT_EQ(heading.attributes[0].value, "a&b");
  EXPECT_EQ(Written(source, heading.attributes[0].source), "Class='a&amp;b'");
  EXPECT_EQ(Written(source, heading.attributes[0].value_source), "'a&amp;b'");
  ASSERT_NE(heading.Find("hidden"), nullptr);
  EXPECT_TRUE(heading.Find("hidden")->value_source.Empty());
  EXPECT_EQ(heading.Find("id"), nullptr);
  EXPECT_EQ(fragment.TextOf(h2), "Кэш & пул");

  const std::size_t text = h2 + 1;
  EXPECT_EQ(fragment[text].kind, NodeKind::kText);
  EXPECT_EQ(fragment[text].text, "Кэш & ");
  EXPECT_EQ(Written(source, fragment[text].source), "Кэш &amp; ");

  const std::size_t code = FirstElement(fragment, "code");
  EXPECT_EQ(fragment[code].parent, h2);
  EXPECT_TRUE(fragment.HasAncestor(code + 1, "h2"));
  EXPECT_FALSE(fragment.HasAncestor(code + 1, "p"));

  const auto top = fragment.Children(Node::kNoParent);
  ASSERT_EQ(top.size(), 3u);  // h2, the newline, p
  EXPECT_EQ(top[0], h2);
  EXPECT_EQ(fragment[top[1]].kind, NodeKind::kWhitespace);
  EXPECT_TRUE(fragment[top[2]].IsElement("p"));
  EXPECT_EQ(fragment.TextOf(top[2]), "текст <1>");
  EXPECT_EQ(fragment.Children(h2).size(), 2u);
}

TEST(HtmlFragment, WhatTheParserMadeUpHasNoPlaceInTheSource) {
  const std::string source = "<table><tr><td>x</table><p>открыт<my-Widget a=1>y";
  const auto fragment = Fragment::Parse(source);

  const std::size_t tbody = FirstElement(fragment, "tbody");
  ASSERT_NE(tbody, Node::kNoParent);
  EXPECT_TRUE(fragment[tbody].source.Empty());
  const std::size_t td = FirstElement(fragment, "td");
  EXPECT_EQ(Written(source, fragment[td].source), "<td>");
  EXPECT_TRUE(fragment[td].end_tag.Empty());

  const std::size_t widget = FirstElement(fragment, "my-widget");
  ASSERT_NE(widget, Node::kNoParent);
  EXPECT_EQ(Written(source, fragment[widget].source), "<my-Widget a=1>");
  EXPECT_EQ(fragment[widget].parent, FirstElement(fragment, "p"));
}

TEST(HtmlFragment, AnyInputParsesWithoutRunningTheStackOut) {
  const struct {
    std::string name;
    std::string source;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"a lone bracket and a half tag", "1 < 2 <b", "1 < 2 "},
      {"comment and script", "<!-- x --><script>a<b</script>", "a<b"},
      {"NUL is dropped from text, as browsers drop it", std::string("a\0b<b>c</b>", 11), "abc"},
  };
  for (const auto& c : cases) {
    const auto fragment = Fragment::Parse(c.source);
    std::string text;
    for (std::size_t top : fragment.Children(Node::kNoParent)) text += fragment.TextOf(top);
    EXPECT_EQ(text, c.text) << c.name;
  }

  const auto invalid = Fragment::Parse("a\xFF<b>c\xC3</b>d");
  ASSERT_GT(invalid.Size(), 0u);
  EXPECT_NE(invalid.TextOf(0).find("\xEF\xBF\xBD"), std::string::npos);

  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<div><span>";
  deep += "дно";
  const auto fragment = Fragment::Parse(deep);
  EXPECT_EQ(fragment.TextOf(0), "дно");
  EXPECT_EQ(fragment[0].end, fragment.Size());
}

TEST(HtmlFragment, SpliceChangesOnlyWhatItIsToldAndKeepsTheRestAsWritten) {
  const std::string source = "<h2 class=x>Один</h2><p>«как есть» &amp; так</p><h2>Два</h2>";
  const auto fragment = Fragment::Parse(source);
  Splice splice;
  int number = 0;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    if (fragment[i].IsElement("h2")) {
      splice.Insert(fragment[i].name_end, " id=\"h" + std::to_string(++number) + "\"");
    }
  }
  const std::size_t p = FirstElement(fragment, "p");
  splice.Insert(fragment[p].source.begin, "<hr>");
  splice.Insert(fragment[p].source.begin, "<br>");
  splice.Replace(fragment[p + 1].source, "заменено");

  EXPECT_EQ(std::move(splice).Apply(source),
            "<h2 id=\"h1\" class=x>Один</h2><hr><br><p>заменено</p><h2 id=\"h2\">Два</h2>");
  EXPECT_EQ(Splice().Apply(source), source);
}

}  // namespace
}  // namespace platform::html
