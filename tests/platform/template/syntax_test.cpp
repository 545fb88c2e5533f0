/*
 * Runs small template texts through the engine and compares the whole result as one string.
 * RenderText loads each text as the page "page" inside a layout that only embeds it, and folds
 * load errors and render errors into the returned string under different prefixes, so a plain
 * comparison covers output and failures alike. Two tables drive the parameterised suites, one for
 * texts that render and one for texts refused at load, and both use the same Data(). Failures that
 * appear only while rendering have separate tests at the end.
 */
#include <gtest/gtest.h>

#include "internal/platform/template/datetime.hpp"
#include "tests/platform/template/render.hpp"

namespace platform::tmpl {
namespace {

using testing::RenderText;

// Builds the root value that the cases see as the dot. The rows depend on its exact contents, so
// changing an entry here shifts expected texts further down. There is no "nothing" key, which the
// missing-key cases rely on.
Value Data() {
  // Only ID 5 is also a key of ActiveTags below, so index_map_by_integer prints "5" and skips 3.
  // The order counts too: assign_in_range ends with the last tag's ID.
  Value::List tags = {Value::Record("TagDTO", {{"ID", 3}, {"URL", "cpp"}, {"Tag", "C++"}}),
                      Value::Record("TagDTO", {{"ID", 5}, {"URL", "db"}, {"Tag", "БД"}})};
  // ActiveTags is keyed by the text "5" while a tag's ID is the number 5, so the lookup has to
  // bridge the two types.
  Value form = Value::Record(
      "ArticleForm",
      {{"Title", "Заголовок"}, {"IsActive", false}, {"ActiveTags", Value::Map{{"5", true}}}});
  // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March and the template's
  // .Month must print 3. Minutes stay zero, hence "07:00".
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  // "map" lists "b" before "a" so that the output "a1b2" can't come from the order of writing. The
  // key in "errors" contains a dot, which a field chain would split in two, so templates reach it
  // through index.
  return Value::Map{{"title", "Привет"},
                    {"count", 3},
                    {"zero", 0},
                    {"empty", ""},
                    {"yes", true},
                    {"no", false},
                    {"tags", Value(tags)},
                    {"none", Value::List{}},
                    {"map", Value::Map{{"b", 2}, {"a", 1}}},
                    {"form", form},
                    {"errors", Value::Map{{"ArticleForm.URL", "занят"}}},
                    {"when", DateTime(t)},
                    {"markup", Value::Html("<b>x</b>")}};
}

// One table row. The name becomes part of the test's name, so within a table it must be unique and
// made of letters, digits and underscores. For Evaluates, want is the complete output; for
// FailsToLoad it is only what follows "load error: ".
struct Case {
  const char* name;
  const char* text;
  const char* want;
};

class Evaluates : public ::testing::TestWithParam<Case> {};

// A load or render error lands in the compared string as well, so a broken row shows the engine's
// message as its actual value.
TEST_P(Evaluates, AsExpected) {
  EXPECT_EQ(RenderText(GetParam().text, Data()), GetParam().want) << GetParam().text;
}

// Rows worth working out: len counts bytes, so three Cyrillic letters give 6. In variable_scope :=
// inside the if makes a new $x that ends with the block, giving 21, while = in assign_in_range
// changes the outer $n. eq with several arguments is true when one of them equals the first.
// and/or return an operand, not a boolean: "or .empty .count" prints 3. The trim marks eat line
// breaks too, but the minus in "{{ -1 }}" belongs to the number.
INSTANTIATE_TEST_SUITE_P(
    Syntax, Evaluates,
    ::testing::Values(
        Case{"key", "{{ .title }}", "Привет"}, Case{"field", "{{ .form.Title }}", "Заголовок"},
        Case{"int_and_bool", "{{ .count }} {{ .yes }} {{ .no }}", "3 true false"},
        Case{"literals", "{{ \"a\\\"b\" }} {{ `r\\n` }} {{ -7 }} {{ true }}",
             "a&#34;b r\\n -7 true"},
        Case{"missing_key", "[{{ .nothing }}]", "[]"},
        Case{"field_of_missing", "[{{ .nothing.Deeper.Still }}]", "[]"},
        Case{"field_of_text", "[{{ .title.Len }}]", "[]"},
        Case{"root_in_range", "{{ range .tags }}{{ $.count }}{{ end }}", "33"},
        Case{"dot_in_with", "{{ with .form }}{{ .Title }}{{ end }}", "Заголовок"},
        Case{"with_else", "{{ with .nothing }}x{{ else }}none{{ end }}", "none"},
        Case{"if_chain",
             "{{ if .no }}a{{ else if .zero }}b{{ else if .count }}c{{ else }}d{{ end }}", "c"},
        Case{"if_else", "{{ if .empty }}a{{ else }}b{{ end }}", "b"},
        Case{"falsy_things", "{{ if or .no .zero .empty .none .nothing }}t{{ else }}f{{ end }}",
             "f"},
        Case{"truthy_record", "{{ if .form }}t{{ end }}", "t"},
        Case{"range_index", "{{ range $i, $t := .tags }}{{ $i }}={{ $t.Tag }};{{ end }}",
             "0=C++;1=БД;"},
        Case{"range_one_var", "{{ range $t := .tags }}{{ $t.URL }}{{ end }}", "cppdb"},
        Case{"range_map_in_key_order", "{{ range $k, $v := .map }}{{ $k }}{{ $v }}{{ end }}",
             "a1b2"},
        Case{"range_else", "{{ range .none }}x{{ else }}empty{{ end }}", "empty"},
        Case{"range_missing", "{{ range .nothing }}x{{ else }}empty{{ end }}", "empty"},
        Case{"variables", "{{ $x := .count }}{{ $x }}{{ $x = 4 }}{{ $x }}", "34"},
        Case{"variable_scope", "{{ $x := 1 }}{{ if true }}{{ $x := 2 }}{{ $x }}{{ end }}{{ $x }}",
             "21"},
        Case{"assign_in_range", "{{ $n := 0 }}{{ range .tags }}{{ $n = .ID }}{{ end }}{{ $n }}",
             "5"},
        Case{"len", "{{ len .tags }} {{ len .none }} {{ len .nothing }} {{ len \"абв\" }}",
             "2 0 0 6"},
        Case{"index_list_and_map",
             "{{ index .tags 1 \"Tag\" }} {{ index .errors \"ArticleForm.URL\" }}", "БД занят"},
        Case{"index_out_of_range", "[{{ index .tags 9 }}]", "[]"},
        Case{"index_map_by_integer",
             "{{ range .tags }}{{ if index $.form.ActiveTags .ID }}{{ .ID }}{{ end }}{{ end }}",
             "5"},
        Case{"comparisons",
             "{{ eq 1 1 }}{{ ne 1 2 }}{{ lt 1 2 }}{{ le 2 2 }}{{ gt \"b\" \"a\" }}{{ ge 1 2 }}",
             "truetruetruetruetruefalse"},
        Case{"eq_many", "{{ eq .count 1 2 3 }} {{ eq .nothing \"\" }} {{ eq .title \"Привет\" }}",
             "true false true"},
        Case{"and_or_values", "{{ and .count .title }} {{ or .empty .count }} {{ not .yes }}",
             "Привет 3 false"},
        Case{"parens_and_pipes",
             "{{ .tags | len }} {{ eq (len .tags) 2 }} {{ .markup | noescape }}",
             "2 true <b>x</b>"},
        Case{"date_time",
             "{{ .when.Year }} {{ .when.Format \"%d.%m.%Y %H:%M\" }} {{ (.when).Month }}",
             "2026 05.03.2026 07:00 3"},
        Case{"trim", "a  {{- .count -}}  b\n{{- /* note */ -}}\nc", "a3bc"},
        Case{"comment", "a{{/* {{ .title }} */}}b", "ab"},
        Case{"trim_across_comment", "a {{/* x */}} {{- .count }}", "a3"},
        Case{"no_trim_without_space", "{{ -1 }}", "-1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A type of its own, because gtest runs every instantiation of a suite through all of that suite's
// tests; sharing Evaluates would mix both tables.
class FailsToLoad : public ::testing::TestWithParam<Case> {};

// The prefix pins the stage: a text that loaded and failed only in Render would start with "render
// error: " and not match.
TEST_P(FailsToLoad, NamingTheTemplate) {
  EXPECT_EQ(RenderText(GetParam().text, Data()), std::string("load error: ") + GetParam().want);
}

// The number in a message is the line of the offending action: two line breaks before "{{ end }}"
// give 3. The missing_callee row shows that the name in a template call is resolved at load, not
// when the call is first reached.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FailsToLoad,
    ::testing::Values(
        Case{"unclosed_action", "a\n{{ .x ", "template: page:2: unclosed action"},
        Case{"unknown_function", "{{ nosuch 1 }}",
             "template: page:1: function \"nosuch\" not defined"},
        Case{"missing_end", "{{ if .x }}a", "template: page:1: unexpected EOF: missing {{end}}"},
        Case{"stray_end", "a\n\n{{ end }}", "template: page:3: unexpected {{end}}"},
        Case{"stray_else", "{{ else }}", "template: page:1: unexpected {{else}}"},
        Case{"unterminated_string", "{{ \"abc }}", "template: page:1: unterminated string"},
        Case{"argument_to_value", "{{ . 1 }}",
             "template: page:1: cannot give arguments to a non-function"},
        Case{"unclosed_paren", "{{ len (.x }}", "template: page:1: unclosed left paren"},
        Case{"unclosed_comment", "{{/* x }}", "template: page:1: unclosed comment"},
        Case{"missing_callee", "{{ template \"nope\" . }}",
             "template: page:1: no such template \"nope\""}),
    [](const auto& info) { return std::string(info.param.name); });

// These texts pass loading and fail only once evaluated, after "ok" has already been produced in
// the first one; RenderText then returns the error alone.
TEST(Execution, ErrorsNameTheTemplateAndLine) {
  EXPECT_EQ(RenderText("ok\n{{ lt 1 \"a\" }}", Data()),
            "render error: template: page:2: incompatible types for comparison");
  EXPECT_EQ(RenderText("{{ $y }}", Data()),
            "render error: template: page:1: undefined variable: $y");
  // A present value of the wrong kind is an error, whereas a missing one takes the else branch, as
  // in the range_missing row.
  EXPECT_EQ(RenderText("{{ range .count }}x{{ end }}", Data()),
            "render error: template: page:1: range can't iterate over a value that is not a list "
            "or a map");
}

// The template calls itself unconditionally, so nothing but the engine's depth limit ends the
// rendering.
TEST(Execution, RecursionIsBounded) {
  Error load;
  auto engine =
      testing::EngineOf({{"layout", "{{ embed }}"}, {"loop", "{{ template \"loop\" . }}"}}, &load);
  // A self-call has to be accepted at load, since the name it refers to does exist; otherwise the
  // limit would not be reached.
  ASSERT_FALSE(load) << load.Text();
  std::string out;
  Error e = engine->Render(out, "loop", Value(), "layout");
  // Unlike the other messages, this one carries the template's name without a line number.
  EXPECT_EQ(e.Text(), "template: loop: exceeded maximum template depth");
}

}  // namespace
}  // namespace platform::tmpl
