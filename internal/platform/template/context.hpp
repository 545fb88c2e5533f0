#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::tmpl {

// Where in an HTML document the output stands: what a value printed there would be read as.
enum class State : std::uint8_t {
  Text,         // element content
  TagOpen,      // just after "<" or "</"
  TagName,      // inside a tag name
  Tag,          // inside a start tag, between attributes
  AttrName,     // inside an attribute name
  AfterName,    // after an attribute name, before "=" or the next attribute
  BeforeValue,  // after "=", before the value
  Attr,         // a plain attribute value
  Url,          // a URL: href, src, ... or url(...) in CSS
  Js,           // a JavaScript expression
  JsDqStr,
  JsSqStr,
  JsTmpl,  // a template literal
  JsRegexp,
  JsLineCmt,
  JsBlockCmt,
  Css,
  CssDqStr,
  CssSqStr,
  CssUrl,  // an unquoted url(...) body
  CssCmt,
  RCData,   // <title>, <textarea>
  HtmlCmt,  // <!-- ... -->
};

// How the attribute value that holds the output ends.
enum class Delim : std::uint8_t { None, Double, Single, Space };

// What an attribute's value is read as, decided by its name.
enum class AttrKind : std::uint8_t { None, Normal, Url, Js, Css };

// The raw-text or RCDATA element the output is in (or whose start tag it is in).
enum class Element : std::uint8_t { None, Script, Style, Textarea, Title };

// Where in a URL: at its start (the scheme is still open), in its path, in its query or
// fragment, or unknown after branches that disagree.
enum class UrlPart : std::uint8_t { None, Start, Path, Query, Unknown };

// Whether a "/" in JavaScript would start a regular expression or divide.
enum class JsCtx : std::uint8_t { Regexp, Div, Unknown };

struct Context {
  State state = State::Text;
  Delim delim = Delim::None;
  AttrKind attr = AttrKind::None;
  Element element = Element::None;
  UrlPart url = UrlPart::None;
  JsCtx js = JsCtx::Regexp;

  auto operator<=>(const Context&) const = default;
};

// The context after the template text `text` written in context `c`. Fails on text whose
// meaning cannot be known, such as a "/" that may divide or start a regular expression.
Result<Context> Advance(Context c, std::string_view text);

// The context after two branches that end in `a` and `b`, or an error when no one context
// describes both.
Result<Context> Join(Context a, Context b);

// The kind of attribute named `name` (letter case ignored).
AttrKind AttrKindOf(std::string_view name);

// The context at the start of the value of the attribute that `c` names, delimited by `d`.
Context ValueContext(Context c, Delim d);

// A short description for error messages, such as "JavaScript string".
std::string Describe(const Context& c);

}  // namespace platform::tmpl
