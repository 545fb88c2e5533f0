#pragma once

#include <cstdint>
#include <string>

#include "internal/platform/template/context.hpp"
#include "internal/platform/value/value.hpp"

namespace platform::tmpl {

// How a value is turned into its text for one context.
enum class Inner : std::uint8_t {
  Markup,        // element text: HTML-escaped, trusted markup as it is
  Html,          // HTML-escaped, trusted markup too (comments)
  Plain,         // the bare text; the attribute escaping around it does the work
  Elide,         // prints nothing (JavaScript and CSS comments)
  AttrName,      // an attribute name: kept only when it is a plain, harmless name
  UrlNormalize,  // a URL or its path: characters a URL cannot hold are percent-encoded
  UrlQuery,      // a query or fragment part: all but unreserved characters percent-encoded
  JsValue,       // a JavaScript literal (strings quoted)
  JsString,      // the inside of a JavaScript string
  JsTemplate,    // the inside of a JavaScript template literal
  JsRegexp,      // the inside of a JavaScript regular expression
  CssValue,      // a CSS value, kept only when made of safe characters
  CssString,     // the inside of a CSS string
};

// How the text is written into the attribute value that holds it.
enum class Outer : std::uint8_t { None, Attr, AttrUnquoted };

struct Escaping {
  Inner inner = Inner::Markup;
  bool filterUrl = false;  // a URL whose scheme is not http, https or mailto is replaced
  Outer outer = Outer::None;
};

// What printed URLs with a refused scheme and refused CSS values or attribute names become.
inline constexpr std::string_view kUnsafeUrl = "#unsafe-url";
inline constexpr std::string_view kUnsafeValue = "unsafe-value";

// The escaping of an action printed in context `c`, which becomes the context after the
// action; an error when no safe escaping exists there.
Result<Escaping> EscapingFor(Context& c);

// Appends `v` to `out` escaped as `e` says; `trusted` marks text as trusted markup, as
// Value::Html is.
void Write(std::string& out, const Value& v, const Escaping& e, bool trusted = false);

}  // namespace platform::tmpl
