/*
 * Reads a flat XML body into bound fields: each child element of the root is a key and its direct
 * text the value. DecodeXml parses with pugixml, refuses a document type, gathers all pairs, and
 * only then groups them by name and stores them. Syntax and reference errors therefore leave the
 * fields untouched, while a conversion error is reported after the other elements have been
 * stored. The name of the root is not checked, and elements that match no field are ignored.
 */
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "internal/platform/form/bodies.hpp"
#include "internal/platform/form/quote.hpp"
#include "internal/platform/form/store.hpp"
#include "internal/platform/text/utf8.hpp"

namespace platform::form {
namespace {

// Resolves character references and the five predefined entities. Any other entity would
// need a document type declaration, which is refused, so it is an error here: nothing in a
// body can ever expand beyond its own size.
std::optional<std::string> ResolveReferences(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto amp = s.find('&');
    out += s.substr(0, amp);
    if (amp == std::string_view::npos) break;
    s.remove_prefix(amp + 1);
    const auto semi = s.find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    const std::string_view name = s.substr(0, semi);
    s.remove_prefix(semi + 1);
    if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "amp")
      out += '&';
    else if (name == "apos")
      out += '\'';
    else if (name == "quot")
      out += '"';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string digits(name.substr(hex ? 2 : 1));
      // At most eight digits keep the number within 32 bits, so strtoul cannot overflow.
      if (digits.empty() || digits.size() > 8) return std::nullopt;
      char* end = nullptr;
      const unsigned long c = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // strtoul would skip leading blanks and accept a sign, hence the test of the first digit.
      // Zero, surrogates and values past 0x10FFFF are not characters XML can hold. "&#233;" passes
      // with 0xE9 and is written as two UTF-8 bytes.
      if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(digits[0])) || c == 0 ||
          c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
      }
      out += text::EncodeUtf8(static_cast<char32_t>(c));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

Error DecodeXml(std::string_view body, std::span<const BoundField> fields) {
  pugi::xml_document doc;
  // Escapes are resolved by hand (above); the document type is parsed only to be refused.
  const unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    return Error(std::string("xml: ") + parsed.description() + " at offset " +
                 std::to_string(parsed.offset));
  }
  // The parser keeps the declaration as a top-level node because of parse_doctype; without that
  // option it would be skipped silently and never be seen here.
  for (const pugi::xml_node node : doc.children()) {
    if (node.type() == pugi::node_doctype) {
      return Error("xml: document type declarations are not accepted");
    }
  }

  std::vector<std::pair<std::string, std::string>> pairs;
  for (const pugi::xml_node element : doc.document_element().children()) {
    if (element.type() != pugi::node_element) continue;
    std::string text;
    // Text may come in several parts, which are joined in order. CDATA is literal, so its "&" is
    // not resolved: "a<![CDATA[&lt;]]>b" gives "a&lt;b". Nested elements add nothing.
    for (const pugi::xml_node part : element.children()) {
      if (part.type() == pugi::node_cdata) {
        text += part.value();
      } else if (part.type() == pugi::node_pcdata) {
        auto resolved = ResolveReferences(part.value());
        if (!resolved) {
          return Error("xml: unknown entity reference in element " + Quote(element.name()));
        }
        text += *resolved;
      }
    }
    pairs.emplace_back(element.name(), std::move(text));
  }

  std::string firstFailure;
  for (auto& [name, values] : GroupByKey(std::move(pairs))) {
    const BoundField* field = FindField(fields, name, MatchBy::FieldName);
    // A failure does not end the loop; later elements are still stored, and the first name that
    // failed is the one reported.
    if (field && !Store(*field, std::move(values)) && firstFailure.empty()) firstFailure = name;
  }
  if (firstFailure.empty()) return {};
  return Error("xml: cannot convert the value of element " + Quote(firstFailure));
}

}  // namespace platform::form
