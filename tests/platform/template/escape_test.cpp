/*
 * Renders small templates and compares the whole output, to pin down how a value is escaped by the
 * place where its action stands. The parameterized tables cover values that must come out inert
 * and templates that must be refused at load time. The remaining tests cover trusted markup,
 * JavaScript literals, branches, and contexts that cross from one template into another through
 * template calls and embed.
 */
#include <gtest/gtest.h>

#include "tests/platform/template/render.hpp"

namespace platform::tmpl {
namespace {

using testing::RenderText;

struct Case {
  // Becomes part of the test name, so it has to be unique within the table.
  const char* name;
  const char* text;  // prints .v
  const char* value;
  const char* want;
};

class Escapes : public ::testing::TestWithParam<Case> {};

// The comparison is on the full text, so the markup around the action must also come through
// unchanged. On a failure the template is printed, as the case name alone doesn't show the
// context.
TEST_P(Escapes, HostileValuesStayInert) {
  const Case& c = GetParam();
  EXPECT_EQ(RenderText(c.text, Value(Value::Map{{"v", c.value}})), c.want) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, Escapes,
    ::testing::Values(
        // Element text and RCDATA.
        Case{"text_script", "<p>{{ .v }}</p>", "<script>alert(1)</script>",
             "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"},
        Case{"text_entities", "<p>{{ .v }}</p>", "a & b \"c\" 'd'",
             "<p>a &amp; b &#34;c&#34; &#39;d&#39;</p>"},
        Case{"title", "<title>{{ .v }}</title>", "</title><script>",
             "<title>&lt;/title&gt;&lt;script&gt;</title>"},
        Case{"textarea", "<textarea>{{ .v }}</textarea>", "</textarea><b>",
             "<textarea>&lt;/textarea&gt;&lt;b&gt;</textarea>"},
        Case{"comment", "<!-- {{ .v }} -->", "--><script>", "<!-- --&gt;&lt;script&gt; -->"},
        // Attributes.
        Case{"attr_double", "<input value=\"{{ .v }}\">", "\" onmouseover=\"alert(1)",
             "<input value=\"&#34; onmouseover=&#34;alert(1)\">"},
        Case{"attr_single", "<input value='{{ .v }}'>", "' onmouseover='x",
             "<input value='&#39; onmouseover=&#39;x'>"},
        Case{"attr_unquoted", "<input value={{ .v }}>", "x onmouseover=alert(1)",
             "<input value=x&#32;onmouseover&#61;alert(1)>"},
        Case{"attr_unquoted_empty", "<input value={{ .v }} id=a>", "", "<input value=\"\" id=a>"},
        Case{"attr_name", "<input {{ .v }}>", "onclick", "<input unsafe-value>"},
        Case{"attr_name_plain", "<input {{ .v }}>", "checked", "<input checked>"},
        Case{"attr_name_junk", "<input {{ .v }}>", "a=\"b\"", "<input unsafe-value>"},
        // URLs.
        Case{"url_javascript", "<a href=\"{{ .v }}\">", "javascript:alert(1)",
             "<a href=\"#unsafe-url\">"},
        Case{"url_javascript_cased", "<a href=\"{{ .v }}\">", " JaVa\tScRiPt:alert(1)",
             "<a href=\"#unsafe-url\">"},
        Case{"url_data", "<img src=\"{{ .v }}\">", "data:text/html,<script>",
             "<img src=\"#unsafe-url\">"},
        Case{"url_https", "<a href=\"{{ .v }}\">", "https://example.org/a?b=1&c=2",
             "<a href=\"https://example.org/a?b=1&amp;c=2\">"},
        Case{"url_mailto", "<a href=\"{{ .v }}\">", "mailto:me@example.org",
             "<a href=\"mailto:me@example.org\">"},
        Case{"url_relative_colon", "<a href=\"{{ .v }}\">", "/a:b", "<a href=\"/a:b\">"},
        Case{"url_breakout", "<a href=\"{{ .v }}\">", "/x\" onclick=\"alert(1)",
             "<a href=\"/x%22%20onclick=%22alert%281%29\">"},
        Case{"url_path", "<a href=\"/article/{{ .v }}\">", "javascript:alert(1)",
             "<a href=\"/article/javascript:alert%281%29\">"},
        Case{"url_path_unicode", "<a href=\"/tag/{{ .v }}\">", "c++ и я",
             "<a href=\"/tag/c++%20%D0%B8%20%D1%8F\">"},
        Case{"url_query", "<a href=\"/s?q={{ .v }}\">", "a&b=c d#e",
             "<a href=\"/s?q=a%26b%3Dc%20d%23e\">"},
        Case{"url_unquoted", "<a href={{ .v }}>", "/a b>", "<a href=/a%20b%3E>"},
        Case{"url_form_action", "<form action=\"{{ .v }}\">", "javascript:x",
             "<form action=\"#unsafe-url\">"},
        // JavaScript.
        Case{"js_value", "<script>var x = {{ .v }};</script>", "</script><script>alert(1)//",
             "<script>var x = "
             "\"\\u003c\\/script\\u003e\\u003cscript\\u003ealert(1)\\/\\/\";</script>"},
        Case{"js_value_quotes", "<script>f({{ .v }})</script>", "\"); alert(1); (\"",
             "<script>f(\"\\u0022); alert(1); (\\u0022\")</script>"},
        Case{"js_string", "<script>var s = \"{{ .v }}\";</script>", "\";alert(1)//\n",
             "<script>var s = \"\\u0022;alert(1)\\/\\/\\n\";</script>"},
        Case{"js_line_separators", "<script>var s = \"{{ .v }}\";</script>", "a\u2028b\u2029c",
             "<script>var s = \"a\\u2028b\\u2029c\";</script>"},
        Case{"js_single_string", "<script>var s = '{{ .v }}';</script>", "' + alert(1) + '",
             "<script>var s = '\\u0027 \\u002b alert(1) \\u002b \\u0027';</script>"},
        Case{"js_regexp", "<script>var r = /{{ .v }}/;</script>", "a.*/;alert(1)//",
             "<script>var r = /a\\.\\*\\/;alert\\(1\\)\\/\\//;</script>"},
        Case{"js_line_comment", "<script>// {{ .v }}\nx()</script>", "\nalert(1)",
             "<script>// \nx()</script>"},
        Case{"js_handler", "<button onclick=\"go({{ .v }})\">", "\"); alert(1); (\"",
             "<button onclick=\"go(&#34;\\u0022); alert(1); (\\u0022&#34;)\">"},
        Case{"js_handler_string", "<a onmouseover='say(\"{{ .v }}\")'>", "'); alert(1); ('",
             "<a onmouseover='say(\"\\u0027); alert(1); (\\u0027\")'>"},
        // CSS.
        Case{"css_expression", "<p style=\"width: {{ .v }}\">", "expression(alert(1))",
             "<p style=\"width: unsafe-value\">"},
        Case{"css_breakout", "<style>p { color: {{ .v }} }</style>", "red}</style><script>alert(1)",
             "<style>p { color: unsafe-value }</style>"},
        Case{"css_plain", "<p style=\"color: {{ .v }}\">", "#fff", "<p style=\"color: #fff\">"},
        Case{"css_string", "<style>p:after { content: \"{{ .v }}\" }</style>", "\"}</style>",
             "<style>p:after { content: \"\\22 \\7D \\3C \\2F style\\3E \" }</style>"},
        Case{"css_url", "<p style=\"background: url({{ .v }})\">", "javascript:alert(1)",
             "<p style=\"background: url(#unsafe-url)\">"},
        Case{"css_url_breakout", "<p style=\"background: url({{ .v }})\">", "/a.png) ; color: red",
             "<p style=\"background: url(/a.png%29%20;%20color:%20red)\">"},
        // After a raw-text element, element text again.
        Case{"after_script", "<script>var a = 1;</script><p>{{ .v }}</p>", "<i>",
             "<script>var a = 1;</script><p>&lt;i&gt;</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Escaping, TrustedMarkupOnlyInElementText) {
  // Both entries hold markup, but only "m" carries the Html type; "t" is a plain string and gets
  // through unescaped only by way of noescape.
  Value data = Value::Map{{"m", Value::Html("<b>\"x\"</b>")}, {"t", "<b>x</b>"}};
  EXPECT_EQ(RenderText("{{ .m }}|{{ .t }}|{{ .t | noescape }}", data),
            "<b>\"x\"</b>|&lt;b&gt;x&lt;/b&gt;|<b>x</b>");
  // Trusted markup is still escaped where it would leave an attribute or a script.
  EXPECT_EQ(RenderText("<a title=\"{{ .m }}\">", data),
            "<a title=\"&lt;b&gt;&#34;x&#34;&lt;/b&gt;\">");
  EXPECT_EQ(RenderText("<script>x = {{ .m }}</script>", data),
            "<script>x = \"\\u003cb\\u003e\\u0022x\\u0022\\u003c\\/b\\u003e\"</script>");
}

// Values of each kind must form valid JavaScript without quotes in the template. The spaces around
// numbers, booleans and null are part of the contract: "1-" followed by -5 gives "1- -5", where
// "1--5" would be read as a decrement. The absent key "nothing" prints null, and a record becomes
// an object with its fields in order.
TEST(Escaping, JsValuesAreLiterals) {
  Value data = Value::Map{{"n", -5},
                          {"b", true},
                          {"l", Value::List{1, "a"}},
                          {"r", Value::Record("R", {{"ID", 1}, {"Name", "x"}})}};
  EXPECT_EQ(
      RenderText("<script>f(1-{{ .n }}, {{ .b }}, {{ .nothing }}, {{ .l }}, {{ .r }})</script>",
                 data),
      "<script>f(1- -5 ,  true ,  null , [ 1 ,\"a\"], {\"ID\": 1 ,\"Name\":\"x\"})</script>");
}

// An if without an else has an empty second arm, so the context after the end must fit both the
// taken and the skipped branch.
TEST(Escaping, BranchesJoinOrFail) {
  Value data = Value::Map{{"on", true}};
  EXPECT_EQ(RenderText("<input type=checkbox {{ if .on }}checked{{ end }}>", data),
            "<input type=checkbox checked>");
  // One arm ends in the query and the other still in the path. That is accepted because the
  // attribute closes before another action needs to know which; the ambiguous_url_part case below
  // adds such an action and is refused.
  EXPECT_EQ(RenderText("<a href=\"/x{{ if .on }}?y{{ end }}\">", data), "<a href=\"/x?y\">");
}

struct Unsafe {
  const char* name;
  const char* text;
  // The expected message without the "load error: " prefix, which the test puts in front.
  const char* want;
};

class RefusesToLoad : public ::testing::TestWithParam<Unsafe> {};

// The data is an empty Value, since these templates have to fail while loading, before any value
// is looked at.
TEST_P(RefusesToLoad, WhereNoSafeContextExists) {
  EXPECT_EQ(RenderText(GetParam().text, Value()), std::string("load error: ") + GetParam().want);
}

// The branch cases fail because the text after them would have two meanings. A range may run zero
// times, so its body has to end in the context it began in; a body that opens title=" does not. In
// ambiguous_slash the slash follows either "x", where it divides, or "(", where it opens a regular
// expression, and the action behind it would need different escaping in each.
INSTANTIATE_TEST_SUITE_P(
    Contexts, RefusesToLoad,
    ::testing::Values(
        Unsafe{"tag_name", "<{{ .v }}>", "template: page:1: an action inside a tag name"},
        Unsafe{"tag_name_tail", "<h{{ .v }}>", "template: page:1: an action inside a tag name"},
        Unsafe{"attribute_name_tail", "<a on{{ .v }}=\"x\">",
               "template: page:1: an action inside an attribute name"},
        Unsafe{"branches_differ", "{{ if .a }}<a href=\"{{ end }}x",
               "template: page:1: branches end in different contexts: URL and element text"},
        Unsafe{"range_changes_context", "{{ range .a }}<p title=\"{{ end }}",
               "template: page:1: branches end in different contexts: element text and attribute "
               "value"},
        Unsafe{
            "ambiguous_url_part", "<a href=\"/x{{ if .a }}?y{{ end }}{{ .v }}\">",
            "template: page:1: an action in a URL whose part (path or query) depends on a branch"},
        Unsafe{"template_literal_substitution", "<script>var s = `${ {{ .v }} }`;</script>",
               "template: page:1: ${ inside a JavaScript template literal is not supported"},
        Unsafe{"ambiguous_slash", "<script>{{ if .a }}x{{ else }}({{ end }}/{{ .v }}/</script>",
               "template: page:1: '/' could start a division or a regular expression"}),
    [](const auto& info) { return std::string(info.param.name); });

// The source of "part" is a bare action with no context of its own, so a single escaped form can't
// serve its three callers. The same value comes out as entities in the paragraph, as #unsafe-url
// in the href and as a string literal in the script.
TEST(Escaping, CalledTemplateIsEscapedWhereItIsCalled) {
  Error load;
  auto engine =
      testing::EngineOf({{"layout", "{{ embed }}"},
                         {"part", "{{ .v }}"},
                         {"page",
                          "<p>{{ template \"part\" . }}</p><a href=\"{{ template \"part\" . }}\">"
                          "<script>x = {{ template \"part\" . }}</script>"}},
                        &load);
  // Load errors come back through the out parameter, so it is checked before the engine is used.
  ASSERT_FALSE(load) << load.Text();
  std::string out;
  ASSERT_FALSE(engine->Render(out, "page", Value(Value::Map{{"v", "javascript:<x>"}}), "layout"));
  EXPECT_EQ(out,
            "<p>javascript:&lt;x&gt;</p><a href=\"#unsafe-url\"><script>x = "
            "\"javascript:\\u003cx\\u003e\"</script>");
}

// The page's context is set by the layout around embed: its bare action is escaped as a JavaScript
// value here, though the page itself contains no script.
TEST(Escaping, PageIsEscapedWhereTheLayoutEmbedsIt) {
  Error load;
  auto engine = testing::EngineOf({{"layout", "<script>var page = {{ embed }};</script>"},
                                   {"page", "{{ .v }}"},
                                   {"markup", "</script>"}},
                                  &load);
  ASSERT_FALSE(load) << load.Text();
  std::string out;
  Error e = engine->Render(out, "page", Value(Value::Map{{"v", "</script>"}}), "layout");
  ASSERT_FALSE(e) << e.Text();
  EXPECT_EQ(out, "<script>var page = \"\\u003c\\/script\\u003e\";</script>");
  out.clear();
  // The "markup" page loaded without error, because its text is only wrong inside this layout. Its
  // closing tag would end the script element and leave the rest of the layout in element text, so
  // the render is refused.
  e = engine->Render(out, "markup", Value(), "layout");
  EXPECT_EQ(e.Text(),
            "template: markup: ends in element text, not in the JavaScript in <script> where "
            "layout embeds it");
}

}  // namespace
}  // namespace platform::tmpl
