/*
 * Decides how a value printed by a template action must be escaped, and does that escaping when
 * the value is written. EscapingFor maps the context where an action stands to an Escaping record
 * and moves that context past the action; Write later applies the record to a value. Escaping has
 * two layers: an inner one for the language the value lands in (URL, JavaScript, CSS, plain text)
 * and an outer one for the attribute value around it. Write appends the inner form first and then
 * has EscapeAttr rework just those appended bytes, so the inner helpers need not know about
 * attributes, and their order cannot be swapped.
 */
#include "internal/platform/template/escape.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "internal/platform/html/escape.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::tmpl {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

bool IsAlnum(unsigned char c) { return std::isalnum(c) != 0; }

// These bytes would end an unquoted value, be misread inside it, or start a character reference. A
// quoted value needs a smaller set, which html::NeedsEscaping decides.
bool NeedsUnquotedEscape(char c) {
  switch (c) {
    case '&':
    case '<':
    case '>':
    case '"':
    case '\'':
    case '`':
    case '=':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case '\0':
      return true;
    default:
      return false;
  }
}

void AppendUnquoted(std::string& out, std::string_view s) {
  for (char c : s) {
    if (!NeedsUnquotedEscape(c)) {
      out += c;
    } else if (c == '\0') {
      // NUL becomes U+FFFD in UTF-8, because HTML has no valid numeric reference to zero.
      out += "\xEF\xBF\xBD";
    } else {
      out += "&#";
      // Just the ASCII characters listed in NeedsUnquotedEscape get here, so the number is never
      // negative even where char is signed. A space becomes "&#32;".
      out += std::to_string(static_cast<int>(c));
      out += ';';
    }
  }
}

// Re-escapes, for the attribute value around it, what the inner escaper appended at `start`.
void EscapeAttr(std::string& out, std::size_t start, bool unquoted) {
  // This view points into `out` and is invalid as soon as `out` changes, so the text is copied to
  // `scratch` before the resize below.
  std::string_view added(out.data() + start, out.size() - start);
  if (unquoted && added.empty()) {
    out += "\"\"";  // an empty unquoted value would swallow the next attribute
    return;
  }
  bool clean = unquoted ? std::none_of(added.begin(), added.end(), NeedsUnquotedEscape)
                        : !html::NeedsEscaping(added);
  if (clean) return;
  // One buffer per thread, as many threads may render at once; it keeps its capacity between
  // calls.
  thread_local std::string scratch;
  scratch.assign(added);
  out.resize(start);
  if (unquoted) {
    AppendUnquoted(out, scratch);
  } else {
    html::AppendEscaped(out, scratch);
  }
}

// The text a value prints as outside JavaScript: lists, maps and records print nothing.
std::string_view TextOf(const Value& v, char (&buf)[24]) {
  // The result may point into `buf`, so the caller must keep `buf` alive while it uses the text. A
  // 64-bit integer takes at most 20 characters with its sign, so 24 are enough.
  switch (v.kind()) {
    case Value::Kind::Bool:
      return v.AsBool() ? "true" : "false";
    case Value::Kind::Int: {
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.AsInt());
      return std::string_view(buf, ec == std::errc() ? end - buf : 0);
    }
    case Value::Kind::String:
    case Value::Kind::Html:
      return v.AsString();
    default:
      return {};
  }
}

bool SafeScheme(std::string_view url) {
  std::size_t colon = url.find(':');
  // A colon after "/", "?" or "#" belongs to the path, query or fragment: "/a:b" is relative,
  // while "a:b" has the scheme "a".
  if (colon == std::string_view::npos ||
      url.substr(0, colon).find_first_of("/?#") != std::string_view::npos) {
    return true;  // no scheme: a relative address
  }
  // Browsers ignore white space and control characters inside a scheme, so do the same.
  char scheme[8];
  // The buffer is longer than the longest accepted name, so a scheme that overflows it cannot be
  // an accepted one. "javascript:" is refused at its ninth letter; "HT TPS:" is read as "https".
  // An empty scheme, as in ":x", is refused too.
  std::size_t n = 0;
  for (char c : url.substr(0, colon)) {
    if (static_cast<unsigned char>(c) <= 0x20) continue;
    if (n == sizeof scheme) return false;
    scheme[n++] = text::LowerAscii(c);
  }
  std::string_view name(scheme, n);
  return name == "http" || name == "https" || name == "mailto";
}

// Characters a URL keeps as they are: [0] in a whole URL or path, [1] in a query part.
constexpr auto kUrlKept = [] {
  std::array<std::array<bool, 256>, 2> t{};
  for (int c = 0; c < 256; ++c) {
    bool unreserved = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    t[1][c] = unreserved;
    // "%" is kept here so that a URL already percent-encoded is not encoded twice; in a query part
    // it becomes "%25". Quotes, parentheses, spaces and bytes from 0x80 up are kept in neither
    // table, so a value cannot close a quoted or url(...) body.
    t[0][c] = unreserved || std::string_view(":/?#[]@!$&*+,;=%").find(static_cast<char>(c)) !=
                                std::string_view::npos;
  }
  return t;
}();

bool KeptInUrl(unsigned char c, bool query) { return kUrlKept[query ? 1 : 0][c]; }

void AppendUrl(std::string& out, std::string_view s, bool query) {
  // `run` is the start of the kept bytes not yet copied; they are appended in one go when a byte
  // needs encoding, and once more at the end. In a query "a&b" becomes "a%26b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (KeptInUrl(c, query)) continue;
    out.append(s.data() + run, i - run);
    const char encoded[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    out.append(encoded, 3);
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

void AppendUnicodeEscape(std::string& out, unsigned c) {
  out += "\\u00";
  out += kHexLower[(c >> 4) & 15];
  out += kHexLower[c & 15];
}

// The inside of a JavaScript string, safe in any quotes and inside <script>.
void AppendJsString(std::string& out, std::string_view s, Inner kind) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // Each `continue` goes on to the next byte of the loop; only bytes that reach `default` go
    // through the checks after the switch.
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '"':
      case '\'':
      case '`':
      case '<':
      case '>':
      case '&':
      case '+':
      case '=':
        AppendUnicodeEscape(out, c);
        continue;
      case '/':
        out += "\\/";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      AppendUnicodeEscape(out, c);
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 end a line in older JavaScript.
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Together with the loop's own step this passes all three bytes of the character.
      i += 2;
    } else if (kind == Inner::JsTemplate && c == '$') {
      // Without this a value holding "${" would open a substitution in the template literal.
      out += "\\u0024";
    } else if (kind == Inner::JsRegexp &&
               std::string_view("^$.*?()[]{}|-").find(static_cast<char>(c)) !=
                   std::string_view::npos) {
      // The backslash makes the character match itself: "a.b" becomes "a\.b".
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Writes a whole literal, calling itself for nested values. Numbers, booleans and null get a space
// on both sides so that they cannot merge with the script around them: "x-" followed by -1 gives
// "x- -1 " and not the decrement "x--1". Trusted markup is quoted like any string here.
void AppendJsValue(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      out += " null ";
      return;
    case Value::Kind::Bool:
      out += v.AsBool() ? " true " : " false ";
      return;
    case Value::Kind::Int: {
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.AsInt());
      out += ' ';
      out.append(buf, ec == std::errc() ? end : buf);
      out += ' ';
      return;
    }
    case Value::Kind::String:
    case Value::Kind::Html:
      out += '"';
      AppendJsString(out, v.AsString(), Inner::JsString);
      out += '"';
      return;
    case Value::Kind::List: {
      out += '[';
      bool first = true;
      for (const Value& item : v.AsList()) {
        if (!first) out += ',';
        first = false;
        AppendJsValue(out, item);
      }
      out += ']';
      return;
    }
    case Value::Kind::Map:
    case Value::Kind::Record: {
      out += '{';
      bool first = true;
      auto member = [&](std::string_view key, const Value& item) {
        if (!first) out += ',';
        first = false;
        out += '"';
        // Keys come from data as well, so they are escaped just as string values are.
        AppendJsString(out, key, Inner::JsString);
        out += "\":";
        AppendJsValue(out, item);
      };
      if (v.kind() == Value::Kind::Map) {
        for (const auto& [key, item] : v.AsMap()) member(key, item);
      } else {
        for (const auto& [key, item] : v.AsFields()) member(key, item);
      }
      out += '}';
      return;
    }
  }
}

void AppendCssValue(std::string& out, std::string_view s) {
  // A value is kept whole or refused whole, never repaired: "10px" passes, "a;b" becomes
  // kUnsafeValue. Without parentheses, colons, quotes or slashes it cannot call a function, start
  // another declaration or open a comment. An empty value passes and prints nothing.
  bool safe = std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return IsAlnum(c) || c >= 0x80 ||
           std::string_view(" #%.,-_!").find(ch) != std::string_view::npos;
  });
  auto contains = [s](std::string_view word) {
    // Only the value's letters are lowered, so the words passed in must be lower case.
    return std::search(s.begin(), s.end(), word.begin(), word.end(),
                       [](char a, char b) { return text::LowerAscii(a) == b; }) != s.end();
  };
  if (!safe || contains("expression") || contains("javascript") || contains("--")) {
    out += kUnsafeValue;
    return;
  }
  out += s;
}

void AppendCssString(std::string& out, std::string_view s) {
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (IsAlnum(c) || c >= 0x80 || c == ' ' || c == '.' || c == ',' || c == '-' || c == '_') {
      out += ch;
    } else {
      out += '\\';
      // The high digit is left out when it is zero: a newline becomes "\A ".
      if (c >= 16) out += kHex[c >> 4];
      out += kHex[c & 15];
      // The space ends the escape; without it a following hex digit would be read as part of it. A
      // double quote followed by "a" gives "\22 a".
      out += ' ';
    }
  }
}

void AppendAttrName(std::string& out, std::string_view s) {
  bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) {
    return IsAlnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
  });
  // EscapingFor has already recorded the attribute as a normal one, so a name whose value would be
  // read as a URL, script or style must be refused here.
  out += plain && AttrKindOf(s) == AttrKind::Normal ? s : kUnsafeValue;
}

Outer OuterOf(Delim d) {
  switch (d) {
    case Delim::Double:
    case Delim::Single:
      return Outer::Attr;
    case Delim::Space:
      return Outer::AttrUnquoted;
    default:
      return Outer::None;
  }
}

// An action inside a URL, escaped as `inUrl` says, the scheme checked at its start, and the
// query part escaped as a query.
Result<Escaping> InUrl(Escaping e, UrlPart part, Inner inUrl) {
  switch (part) {
    case UrlPart::Start:
      // The context's URL part is not moved on, so a second action directly after this one has its
      // scheme checked as well.
      e.filterUrl = true;
      e.inner = inUrl;
      return e;
    case UrlPart::Path:
    case UrlPart::None:
      e.inner = inUrl;
      return e;
    case UrlPart::Query:
      // Inside a quoted CSS url the CSS string escaping stays, even in the query.
      e.inner = inUrl == Inner::UrlNormalize ? Inner::UrlQuery : inUrl;
      return e;
    case UrlPart::Unknown:
      break;
  }
  return Fail(Error("an action in a URL whose part (path or query) depends on a branch"));
}

// An action inside a script or a style sheet.
Result<Escaping> InScriptOrStyle(Context& c, Escaping e) {
  switch (c.state) {
    case State::Js:
      if (c.js == JsCtx::Unknown) {
        return Fail(
            Error("an action in JavaScript after branches that disagree on what '/' means"));
      }
      // The printed value is an operand, so a "/" after it divides: "{{ .n }}/2" does not start a
      // regular expression.
      c.js = JsCtx::Div;
      e.inner = Inner::JsValue;
      return e;
    case State::JsDqStr:
    case State::JsSqStr:
      e.inner = Inner::JsString;
      return e;
    case State::JsTmpl:
      e.inner = Inner::JsTemplate;
      return e;
    case State::JsRegexp:
      e.inner = Inner::JsRegexp;
      return e;
    case State::JsLineCmt:
    case State::JsBlockCmt:
    case State::CssCmt:
      // Printing nothing keeps a value from ending the comment and running on as code.
      e.inner = Inner::Elide;
      return e;
    case State::Css:
      e.inner = Inner::CssValue;
      return e;
    case State::CssDqStr:
    case State::CssSqStr:
      // With a URL part set, the string is the body of a url(...), so its scheme must be checked
      // too.
      if (c.url == UrlPart::None) {
        e.inner = Inner::CssString;
        return e;
      }
      return InUrl(e, c.url, Inner::CssString);
    case State::CssUrl:
      return InUrl(e, c.url, Inner::UrlNormalize);
    default:
      return Fail(Error("an action in an unknown context"));
  }
}

}  // namespace

Result<Escaping> EscapingFor(Context& c) {
  Escaping e;
  e.outer = OuterOf(c.delim);
  switch (c.state) {
    case State::Text:
    case State::RCData:
      // Text is the only form in which trusted markup goes out unescaped; see the early return in
      // Write.
      e.inner = Inner::Markup;
      return e;
    case State::HtmlCmt:
      e.inner = Inner::Html;
      return e;
    case State::TagOpen:
    case State::TagName:
      return Fail(Error("an action inside a tag name"));
    case State::AttrName:
      return Fail(Error("an action inside an attribute name"));
    case State::Tag:
    case State::AfterName:
      // The action stands for a whole attribute name, so an "=" or another attribute may follow.
      c.state = State::AfterName;
      c.attr = AttrKind::Normal;
      e.inner = Inner::AttrName;
      return e;
    case State::BeforeValue:
      // No quote came before the action, so it begins an unquoted value. The function then starts
      // over, because `e.outer` was taken from the old delimiter.
      c = ValueContext(c, Delim::Space);
      return EscapingFor(c);
    case State::Attr:
      e.inner = Inner::Plain;
      return e;
    case State::Url:
      return InUrl(e, c.url, Inner::UrlNormalize);
    default:
      return InScriptOrStyle(c, e);
  }
}

void Write(std::string& out, const Value& v, const Escaping& e, bool trusted) {
  if (e.inner == Inner::Elide) return;
  // Marks where this action's output begins, so that the outer pass leaves the markup before it
  // alone.
  const std::size_t start = out.size();
  // `trusted` counts in element text alone; in an attribute, script or comment such a value is
  // escaped like any other.
  if (e.inner == Inner::Markup && (trusted || v.kind() == Value::Kind::Html)) {
    char buf[24];
    out += TextOf(v, buf);
    return;
  }
  if (e.inner == Inner::JsValue) {
    AppendJsValue(out, v);
  } else {
    char buf[24];
    std::string_view text = TextOf(v, buf);
    // The whole URL is replaced before the inner escaping, so the replacement is escaped for its
    // place like any other text.
    if (e.filterUrl && !SafeScheme(text)) text = kUnsafeUrl;
    switch (e.inner) {
      case Inner::Markup:
      case Inner::Html:
        html::AppendEscaped(out, text);
        break;
      case Inner::Plain:
        out += text;
        break;
      case Inner::AttrName:
        AppendAttrName(out, text);
        break;
      case Inner::UrlNormalize:
        AppendUrl(out, text, false);
        break;
      case Inner::UrlQuery:
        AppendUrl(out, text, true);
        break;
      case Inner::JsString:
      case Inner::JsTemplate:
        AppendJsString(out, text, e.inner);
        break;
      case Inner::JsRegexp:
        if (text.empty()) {
          out += "(?:)";  // an empty pattern would turn "//" into a comment
        } else {
          AppendJsString(out, text, e.inner);
        }
        break;
      case Inner::CssValue:
        AppendCssValue(out, text);
        break;
      case Inner::CssString:
        AppendCssString(out, text);
        break;
      // Both are dealt with above; naming them keeps the switch complete without a `default`.
      case Inner::Elide:
      case Inner::JsValue:
        break;
    }
  }
  // Runs last, over the finished inner text: the quotes that AppendJsValue puts around a string
  // would otherwise end an attribute such as onclick="f({{ .s }})".
  if (e.outer != Outer::None) EscapeAttr(out, start, e.outer == Outer::AttrUnquoted);
}

}  // namespace platform::tmpl
