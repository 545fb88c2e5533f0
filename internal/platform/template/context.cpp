/*
 * Follows template text through HTML, JavaScript, CSS and URL syntax to find the state in which
 * the next printed value would stand. Advance cuts pieces off the front of the text and sends them
 * down one of three paths: an open attribute value, the raw text of an element such as script, or
 * markup. The first two look for their end before scanning, so the inner scanners see only what
 * lies before it. What has to survive between calls is held in the Context value alone. Join
 * merges the contexts in which two branches end, and marks as unknown what they disagree on if the
 * rest matches.
 */
#include "internal/platform/template/context.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "internal/platform/text/ascii.hpp"

namespace platform::tmpl {

namespace {

// HTML's five whitespace characters; unlike std::isspace, this leaves out the vertical tab.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// The cast is required: std::isalpha is undefined for negative values, which UTF-8 bytes become
// where char is signed.
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// Bytes from 0x80 up count as word characters, so an identifier with UTF-8 letters is read as one
// word.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view ElementName(Element e) {
  switch (e) {
    case Element::Script:
      return "script";
    case Element::Style:
      return "style";
    case Element::Textarea:
      return "textarea";
    case Element::Title:
      return "title";
    case Element::None:
      break;
  }
  return "";
}

Element ElementOf(std::string_view tag) {
  std::string t = text::LowerAscii(tag);
  if (t == "script") return Element::Script;
  if (t == "style") return Element::Style;
  if (t == "textarea") return Element::Textarea;
  if (t == "title") return Element::Title;
  return Element::None;
}

// The context just after the ">" of a start tag.
Context AfterTag(Element e) {
  // js defaults to Regexp, so a "/" at the very start of a script opens a regular expression.
  Context c;
  switch (e) {
    case Element::Script:
      c.state = State::Js;
      break;
    case Element::Style:
      c.state = State::Css;
      break;
    case Element::Textarea:
    case Element::Title:
      c.state = State::RCData;
      break;
    case Element::None:
      c.state = State::Text;
      return c;
  }
  // Advance needs the element later to know which end tag closes the raw text.
  c.element = e;
  return c;
}

// Where "</name" (any letter case, followed by a tag-ending character) starts, or npos.
std::size_t FindEndTag(std::string_view s, std::string_view name) {
  // Going on from i + 1 passes over near misses: for "script", "</scripts>" is rejected because an
  // "s" follows the name.
  for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
    std::string_view rest = s.substr(i + 2);
    if (!text::StartsWithIgnoreCase(rest, name)) continue;
    // The text stops right after the name, so there is no next character to test; this counts as
    // an end tag.
    if (rest.size() == name.size()) return i;
    char after = rest[name.size()];
    if (IsSpace(after) || after == '>' || after == '/') return i;
  }
  return std::string_view::npos;
}

// Words that an operand follows: in "return /x/" the slash opens a regular expression, whereas in
// "total / x" it divides.
bool IsRegexpKeyword(std::string_view w) {
  static constexpr std::array<std::string_view, 14> kWords = {
      "return", "typeof", "case",   "do",    "else",  "in",    "instanceof",
      "new",    "void",   "delete", "throw", "yield", "await", "of"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// A "/" at s[i] in JavaScript code: a comment, a regular expression or a division.
Result<std::size_t> StepJsSlash(Context& c, std::string_view s, std::size_t i) {
  if (i + 1 < s.size() && s[i + 1] == '/') {
    c.state = State::JsLineCmt;
    return i + 1;
  }
  if (i + 1 < s.size() && s[i + 1] == '*') {
    c.state = State::JsBlockCmt;
    return i + 1;
  }
  if (c.js == JsCtx::Regexp) {
    c.state = State::JsRegexp;
  } else if (c.js == JsCtx::Div) {
    // A division needs a right operand, so the next "/" would open a regular expression.
    c.js = JsCtx::Regexp;
  } else {
    // c.js is Unknown here, the value Join sets when two branches disagree.
    return Fail(Error("'/' could start a division or a regular expression"));
  }
  return i;
}

// JavaScript code at s[i]; returns the index of the last character it read.
Result<std::size_t> StepJsCode(Context& c, std::string_view s, std::size_t i) {
  const char ch = s[i];
  if (ch == '"') {
    c.state = State::JsDqStr;
  } else if (ch == '\'') {
    c.state = State::JsSqStr;
  } else if (ch == '`') {
    c.state = State::JsTmpl;
  } else if (ch == '/') {
    return StepJsSlash(c, s, i);
  } else if (IsWordChar(ch) || (ch == '.' && i + 1 < s.size() &&
                                std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
    // Dots are read as part of the word, which keeps "1.5" whole and stops a property from passing
    // for a keyword: "obj.in" is compared as a whole, not as "in", so a "/" after it divides.
    const std::size_t start = i;
    while (i + 1 < s.size() && (IsWordChar(s[i + 1]) || s[i + 1] == '.')) ++i;
    c.js = IsRegexpKeyword(s.substr(start, i - start + 1)) ? JsCtx::Regexp : JsCtx::Div;
  } else if (ch == ')' || ch == ']') {
    // A closing bracket ends a value, as in "(a + b) / 2".
    c.js = JsCtx::Div;
  } else if (!IsSpace(ch)) {
    // After an operator or an opening bracket an operand is expected. Whitespace changes nothing,
    // so "a /" and "a/" are treated alike.
    c.js = JsCtx::Regexp;
  }
  return i;
}

// Inside a JavaScript string, template literal or comment at s[i]; returns the index of the
// last character it read.
Result<std::size_t> StepJsQuoted(Context& c, std::string_view s, std::size_t i) {
  const char ch = s[i];
  // A finished string or literal is a value, so a "/" after it divides.
  const auto closeAsValue = [&c] {
    c.state = State::Js;
    c.js = JsCtx::Div;
  };
  switch (c.state) {
    case State::JsDqStr:
    case State::JsSqStr:
      // Skips the escaped character too, so that the quote in \" does not close the string.
      if (ch == '\\') return i + 1;
      if (ch == (c.state == State::JsDqStr ? '"' : '\'')) closeAsValue();
      return i;
    case State::JsTmpl:
      if (ch == '\\') return i + 1;
      if (ch == '`') closeAsValue();
      // Context holds a single state and no nesting, so it could not record the way back from code
      // inside the literal.
      if (ch == '$' && i + 1 < s.size() && s[i + 1] == '{') {
        return Fail(Error("${ inside a JavaScript template literal is not supported"));
      }
      return i;
    case State::JsLineCmt:
      // c.js is left as it was before the comment: in "a // note", a "/" on the next line still
      // divides. Block comments below do the same.
      if (ch == '\n') c.state = State::Js;
      return i;
    default:  // a block comment
      if (ch == '*' && i + 1 < s.size() && s[i + 1] == '/') {
        c.state = State::Js;
        return i + 1;
      }
      return i;
  }
}

// Inside a JavaScript regular expression at s[i], `inClass` inside its "[...]".
std::size_t StepJsRegexp(Context& c, std::string_view s, std::size_t i, bool& inClass) {
  const char ch = s[i];
  if (ch == '\\') return i + 1;
  // Inside a class a "/" is an ordinary character. In "/[/]/" the second slash is skipped because
  // inClass is true, "]" clears the flag, and the third slash ends the expression.
  if (inClass) {
    inClass = ch != ']';
  } else if (ch == '[') {
    inClass = true;
  } else if (ch == '/') {
    c.state = State::Js;
    c.js = JsCtx::Div;
  }
  return i;
}

Result<Context> AdvanceJs(Context c, std::string_view s) {
  // inClass lives only for this call, as Context has no field for it; that is why a class still
  // open at the end of the text is an error below.
  bool inClass = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    Result<std::size_t> last = i;
    switch (c.state) {
      case State::Js:
        last = StepJsCode(c, s, i);
        if (last && c.state == State::JsRegexp) inClass = false;
        break;
      case State::JsDqStr:
      case State::JsSqStr:
      case State::JsTmpl:
      case State::JsLineCmt:
      case State::JsBlockCmt:
        last = StepJsQuoted(c, s, i);
        break;
      case State::JsRegexp:
        last = StepJsRegexp(c, s, i, inClass);
        break;
      default:
        return c;
    }
    if (!last) return Fail(last.error());
    // Steps return the last index they read and the loop adds one. For "ab/2" the word step
    // returns 1, so the slash is read next, at index 2.
    i = *last;
  }
  if (c.state == State::JsRegexp && inClass) {
    return Fail(Error("a regular expression character class is left open"));
  }
  return c;
}

// Moves only forward: Start becomes Path at the first non-space character, and "?" or "#" leads to
// Query from whatever part came before. Leading whitespace keeps Start, because the scheme is
// still to come. Unknown stays until a "?" or "#" settles it.
void AdvanceUrlPart(Context& c, char ch) {
  if (ch == '?' || ch == '#') {
    c.url = UrlPart::Query;
  } else if (c.url == UrlPart::Start && !IsSpace(ch)) {
    c.url = UrlPart::Path;
  }
}

Context AdvanceCss(Context c, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    switch (c.state) {
      case State::Css:
        if (ch == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          c.state = State::CssCmt;
          ++i;
        } else if (ch == '"' || ch == '\'') {
          c.state = ch == '"' ? State::CssDqStr : State::CssSqStr;
          // None marks a plain string, so its characters are not followed as a URL; a quoted url()
          // argument has Start instead.
          c.url = UrlPart::None;
        } else if (text::StartsWithIgnoreCase(s.substr(i), "url(") &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) ||
                                s[i - 1] == '-' || s[i - 1] == '_'))) {
          i += 4;
          while (i < s.size() && IsSpace(s[i])) ++i;
          // Set for both forms, quoted and unquoted, since either holds a URL from its first
          // character.
          c.url = UrlPart::Start;
          if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            c.state = s[i] == '"' ? State::CssDqStr : State::CssSqStr;
          } else {
            c.state = State::CssUrl;
            // Undoes the loop's ++i so that the first body character is seen in state CssUrl. In
            // "url(/a" i goes from 4 to 3, and the next round reads "/" and moves to Path.
            --i;
          }
        }
        break;
      case State::CssDqStr:
      case State::CssSqStr:
        if (ch == '\\') {
          ++i;
        } else if (ch == (c.state == State::CssDqStr ? '"' : '\'')) {
          c.state = State::Css;
          c.url = UrlPart::None;
        } else if (c.url != UrlPart::None) {
          AdvanceUrlPart(c, ch);
        }
        break;
      case State::CssUrl:
        if (ch == ')') {
          c.state = State::Css;
          c.url = UrlPart::None;
        } else {
          AdvanceUrlPart(c, ch);
        }
        break;
      case State::CssCmt:
        if (ch == '*' && i + 1 < s.size() && s[i + 1] == '/') {
          c.state = State::Css;
          ++i;
        }
        break;
      default:
        return c;
    }
  }
  return c;
}

// Text inside an attribute value or a raw-text element, up to (not including) its end.
Result<Context> AdvanceInner(Context c, std::string_view s) {
  // The starting state picks the scanner, which then moves only among the states of its own
  // language. Plain attribute values and RCDATA have no inner syntax to follow, so they come back
  // unchanged.
  switch (c.state) {
    case State::Url:
      for (char ch : s) AdvanceUrlPart(c, ch);
      return c;
    case State::Js:
    case State::JsDqStr:
    case State::JsSqStr:
    case State::JsTmpl:
    case State::JsRegexp:
    case State::JsLineCmt:
    case State::JsBlockCmt:
      return AdvanceJs(c, s);
    case State::Css:
    case State::CssDqStr:
    case State::CssSqStr:
    case State::CssUrl:
    case State::CssCmt:
      return AdvanceCss(c, s);
    default:
      return c;
  }
}

// True when only the element's own end tag can end the text. An open attribute value is excluded,
// since its delimiter ends it. The range test relies on the order of State: the JavaScript and CSS
// states must stay contiguous from Js to CssCmt.
bool IsRawText(const Context& c) {
  if (c.element == Element::None || c.delim != Delim::None) return false;
  return c.state == State::RCData || (c.state >= State::Js && c.state <= State::CssCmt);
}

// Returns the index just past the name, or i itself if there is none. Attribute names run up to
// whitespace, ">", "/" or "="; tag names take only letters, digits, "-" and ":".
std::size_t ReadName(std::string_view s, std::size_t i, bool attribute) {
  while (i < s.size()) {
    char ch = s[i];
    if (IsSpace(ch) || ch == '>' || ch == '/' || (attribute && ch == '=')) break;
    if (!attribute && !(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == ':')) {
      break;
    }
    ++i;
  }
  return i;
}

// Element text up to and including the next tag's name, or a comment's start.
std::size_t StepText(Context& c, std::string_view s) {
  const std::size_t i = s.find('<');
  if (i == std::string_view::npos) return s.size();
  std::string_view rest = s.substr(i + 1);
  if (rest.starts_with("!--")) {
    c = Context{State::HtmlCmt};
    return i + 4;
  }
  bool end = rest.starts_with("/");
  std::size_t n = end ? 1 : 0;
  // The text ends right after "<" or "</", so the next text decides whether a tag begins.
  if (rest.size() == n) {
    c = Context{State::TagOpen};
    return s.size();
  }
  // Without a letter after it, as in "a < b", the "<" is plain text and scanning resumes behind
  // it.
  if (!IsAlpha(rest[n])) return i + 1;
  std::size_t nameEnd = ReadName(rest, n, false);
  if (nameEnd == rest.size()) {
    c = Context{State::TagName};
    return s.size();
  }
  c = Context{State::Tag};
  // End tags keep Element::None, so the ">" of "</title>" leads back to element text.
  if (!end) c.element = ElementOf(rest.substr(n, nameEnd - n));
  return i + 1 + nameEnd;
}

// Inside a tag, between attributes: its end, a "/", or the next attribute's name.
std::size_t StepTag(Context& c, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (i == s.size()) return i;
  if (s[i] == '>') {
    c = AfterTag(c.element);
    return i + 1;
  }
  // Only the slash is consumed, so in "<br/>" the next step finds the ">".
  if (s[i] == '/') return i + 1;
  std::size_t nameEnd = ReadName(s, i, true);
  if (nameEnd == i) ++nameEnd;  // a stray "=" is a one-letter name to a browser
  c.attr = AttrKindOf(s.substr(i, nameEnd - i));
  // A name that reaches the end of the text may go on in the next one, so it stays open as
  // AttrName.
  c.state = nameEnd == s.size() ? State::AttrName : State::AfterName;
  return nameEnd;
}

// One step in a markup state; returns how much of `s` it consumed.
std::size_t StepMarkup(Context& c, std::string_view s) {
  // Needs a non-empty `s`. A step may consume nothing, but then it has changed the state, which
  // keeps the loop in Advance from running forever. For example, AfterName at "b" in "a b" returns
  // 0 and leaves "b" to Tag.
  std::size_t i = 0;
  switch (c.state) {
    case State::Text:
      return StepText(c, s);
    case State::TagOpen:
      if (s.front() == '/' || IsAlpha(s.front())) {
        c.state = State::TagName;
        return s.front() == '/' ? 1 : 0;
      }
      // No letter or "/" followed, so the earlier "<" was plain text.
      c = Context{};
      return 0;
    case State::TagName:
      i = ReadName(s, 0, false);
      if (i < s.size()) c = Context{State::Tag};
      return i;
    case State::Tag:
      return StepTag(c, s);
    case State::AttrName:
      i = ReadName(s, 0, true);
      if (i < s.size()) c.state = State::AfterName;
      return i;
    case State::AfterName:
      while (i < s.size() && IsSpace(s[i])) ++i;
      if (i == s.size()) return i;
      if (s[i] == '=') {
        c.state = State::BeforeValue;
        return i + 1;
      }
      // No "=" came, so the attribute has no value, as in "<input checked>".
      c.state = State::Tag;
      c.attr = AttrKind::None;
      return i;
    case State::BeforeValue:
      while (i < s.size() && IsSpace(s[i])) ++i;
      if (i == s.size()) return i;
      if (s[i] == '"' || s[i] == '\'') {
        c = ValueContext(c, s[i] == '"' ? Delim::Double : Delim::Single);
        return i + 1;
      }
      // The value is unquoted; its first character stays in the text for AdvanceInner to read.
      c = ValueContext(c, Delim::Space);
      return i;
    case State::HtmlCmt:
      i = s.find("-->");
      if (i == std::string_view::npos) return s.size();
      c = Context{};
      return i + 3;
    default:
      return s.size();
  }
}

}  // namespace

// Works on the lower-cased name and strips a "data-" prefix, then a namespace prefix, before
// comparing, so "data-href" and "xlink:href" are both classed as Url. A declaration such as
// "xmlns:x" is a Url by its prefix alone.
AttrKind AttrKindOf(std::string_view raw) {
  std::string name = text::LowerAscii(raw);
  std::string_view n = name;
  if (n.starts_with("data-")) n.remove_prefix(5);
  if (auto colon = n.find(':'); colon != std::string_view::npos) {
    if (n.substr(0, colon) == "xmlns") return AttrKind::Url;
    n.remove_prefix(colon + 1);
  }
  if (n.starts_with("on")) return AttrKind::Js;
  if (n == "style") return AttrKind::Css;
  static constexpr std::array<std::string_view, 18> kUrls = {
      "href",   "src",        "action",   "formaction", "cite",     "data",
      "poster", "background", "longdesc", "usemap",     "codebase", "manifest",
      "icon",   "profile",    "classid",  "archive",    "ping",     "srcset"};
  if (std::find(kUrls.begin(), kUrls.end(), n) != kUrls.end()) return AttrKind::Url;
  // Catches custom names by substring: "data-image-url" becomes "image-url", which is not in the
  // list but contains "url".
  if (n.find("url") != std::string_view::npos || n.find("uri") != std::string_view::npos ||
      n.find("src") != std::string_view::npos) {
    return AttrKind::Url;
  }
  return AttrKind::Normal;
}

// For `<a href="/x?q=` the markup steps reach the opening quote, ValueContext gives Url at Start,
// "/" moves it to Path and "?" to Query. No closing quote follows, so that context is returned
// with its Double delimiter still set.
Result<Context> Advance(Context c, std::string_view s) {
  while (!s.empty()) {
    if (c.delim != Delim::None) {
      std::size_t end = c.delim == Delim::Double   ? s.find('"')
                        : c.delim == Delim::Single ? s.find('\'')
                                                   : s.find_first_of(" \t\n\r\f>");
      // When no delimiter is found, end is npos and substr takes the whole rest; the value then
      // stays open for the next text.
      auto inner = AdvanceInner(c, s.substr(0, end));
      if (!inner) return inner;
      if (end == std::string_view::npos) return *inner;
      // A quote is consumed with the value, but the space or ">" that ends an unquoted one is
      // left, because the Tag state has to see the ">".
      s.remove_prefix(c.delim == Delim::Space ? end : end + 1);
      // The element is carried over so that the ">" of a tag like `<script src="a.js">` still
      // enters JavaScript.
      c = Context{State::Tag, Delim::None, AttrKind::None, c.element};
      continue;
    }
    if (IsRawText(c)) {
      std::string_view name = ElementName(c.element);
      // The end tag is searched for first, so it closes the element even inside a JavaScript
      // string or a comment, as in browsers.
      std::size_t end = FindEndTag(s, name);
      auto inner = AdvanceInner(c, s.substr(0, end));
      if (!inner) return inner;
      if (end == std::string_view::npos) return *inner;
      // Skips "</" and the name, 8 characters for "</script". The fresh Tag context has no
      // element, so its ">" returns to element text.
      s.remove_prefix(end + 2 + name.size());
      c = Context{State::Tag};
      continue;
    }
    s.remove_prefix(StepMarkup(c, s));
  }
  return c;
}

Result<Context> Join(Context a, Context b) {
  if (a == b) return a;
  // `<input {{if .x}}checked{{end}}>`: one branch named an attribute, the other did not.
  auto settle = [](Context& tag, const Context& named) {
    if (tag.state == State::Tag &&
        (named.state == State::AttrName || named.state == State::AfterName) &&
        named.attr == AttrKind::Normal) {
      tag.state = named.state;
      tag.attr = AttrKind::Normal;
    }
  };
  settle(a, b);
  settle(b, a);
  if (a == b) return a;
  // Compares copies with url and js levelled, so only those two fields may differ. Branches ending
  // in "/a" and "/a?b" inside one href have Path and Query and join as Unknown.
  Context x = a, y = b;
  x.url = y.url = UrlPart::None;
  x.js = y.js = JsCtx::Regexp;
  if (x == y) {
    if (a.url != b.url) a.url = UrlPart::Unknown;
    if (a.js != b.js) a.js = JsCtx::Unknown;
    return a;
  }
  return Fail(Error("branches end in different contexts: " + Describe(a) + " and " + Describe(b)));
}

// Reads the attribute kind stored in c.attr, so that must be set first. A URL begins at Start and
// code begins where an operand is expected.
Context ValueContext(Context c, Delim d) {
  c.delim = d;
  switch (c.attr) {
    case AttrKind::Url:
      c.state = State::Url;
      c.url = UrlPart::Start;
      break;
    case AttrKind::Js:
      c.state = State::Js;
      c.js = JsCtx::Regexp;
      break;
    case AttrKind::Css:
      c.state = State::Css;
      break;
    default:
      c.state = State::Attr;
      break;
  }
  return c;
}

std::string Describe(const Context& c) {
  std::string s;
  switch (c.state) {
    case State::Text:
      s = "element text";
      break;
    case State::TagOpen:
    case State::TagName:
      s = "tag name";
      break;
    case State::Tag:
      s = "start tag";
      break;
    case State::AttrName:
      s = "attribute name";
      break;
    case State::AfterName:
      s = "after attribute name";
      break;
    case State::BeforeValue:
      s = "before attribute value";
      break;
    case State::Attr:
      s = "attribute value";
      break;
    case State::Url:
      s = "URL";
      break;
    case State::Js:
      s = "JavaScript";
      break;
    case State::JsDqStr:
    case State::JsSqStr:
      s = "JavaScript string";
      break;
    case State::JsTmpl:
      s = "JavaScript template literal";
      break;
    case State::JsRegexp:
      s = "JavaScript regular expression";
      break;
    case State::JsLineCmt:
    case State::JsBlockCmt:
      s = "JavaScript comment";
      break;
    case State::Css:
      s = "CSS";
      break;
    case State::CssDqStr:
    case State::CssSqStr:
      s = "CSS string";
      break;
    case State::CssUrl:
      s = "CSS url()";
      break;
    case State::CssCmt:
      s = "CSS comment";
      break;
    case State::RCData:
      s = "RCDATA";
      break;
    case State::HtmlCmt:
      s = "HTML comment";
      break;
  }
  // Gives, for example, "JavaScript string in <script>".
  if (c.element != Element::None) s += " in <" + std::string(ElementName(c.element)) + ">";
  return s;
}

}  // namespace platform::tmpl
