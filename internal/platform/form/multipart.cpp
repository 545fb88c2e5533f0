#include "internal/platform/form/multipart.hpp"

#include <optional>
#include <string>

#include "internal/platform/form/content_type.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::form {
namespace {

// RFC 2046 allows boundaries of 1 to 70 characters.
constexpr std::size_t kMaxBoundary = 70;

Error Malformed(std::string_view why) { return Error("multipart: " + std::string(why)); }

std::string_view SkipPadding(std::string_view s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  return s;
}

struct Delimiter {
  bool closing;
  std::size_t end;  // offset just past the delimiter line, newline included
};

// Whether a delimiter line starts at `at`: the delimiter, "--" for the closing one, optional
// blanks, then a newline (the closing one may also end the body).
std::optional<Delimiter> DelimiterAt(std::string_view body, std::size_t at,
                                     std::string_view delimiter) {
  if (body.substr(at, delimiter.size()) != delimiter) return std::nullopt;
  std::string_view after = body.substr(at + delimiter.size());
  const bool closing = after.starts_with("--");
  if (closing) after.remove_prefix(2);
  after = SkipPadding(after);
  const std::size_t lineEnd = body.size() - after.size();
  if (after.starts_with("\r\n")) return Delimiter{closing, lineEnd + 2};
  if (after.starts_with('\n')) return Delimiter{closing, lineEnd + 1};
  if (after.empty() && closing) return Delimiter{closing, lineEnd};
  return std::nullopt;
}

// A form-data part as its Content-Disposition names it.
struct Disposition {
  std::string name;
  std::optional<std::string> fileName;
};

// The name and file name of a form-data part, or nullopt for another disposition, a part
// without a name or a header that does not parse.
std::optional<Disposition> ParseDisposition(std::string_view disposition) {
  const std::string_view type = text::TrimBlanks(disposition.substr(0, disposition.find(';')));
  if (!text::EqualsIgnoreCase(type, "form-data")) return std::nullopt;
  auto name = ContentTypeParam(disposition, "name");
  if (!name || name->empty()) return std::nullopt;
  Disposition parsed{std::move(*name), ContentTypeParam(disposition, "filename")};
  if (!parsed.fileName && ContentTypeParam(disposition, "filename*")) parsed.fileName = "";
  return parsed;
}

struct Part {
  Disposition disposition;
  std::string_view content;
};

Result<std::vector<Part>> ParseParts(std::string_view contentType, std::string_view body) {
  const auto boundary = ContentTypeParam(contentType, "boundary");
  if (!boundary || boundary->empty()) return Fail(Malformed("no boundary in Content-Type"));
  if (boundary->size() > kMaxBoundary) return Fail(Malformed("boundary too long"));
  const std::string delimiter = "--" + *boundary;

  // The preamble runs up to the first delimiter line, which fixes the newline of the body.
  std::optional<Delimiter> current;
  std::size_t at = 0;
  while (at <= body.size()) {
    current = DelimiterAt(body, at, delimiter);
    if (current) break;
    const auto nl = body.find('\n', at);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  if (!current) return Fail(Malformed("no boundary line in body"));
  const bool crlf = body.substr(0, current->end).ends_with("\r\n");
  const std::string separator = (crlf ? "\r\n" : "\n") + delimiter;

  std::vector<Part> parts;
  while (!current->closing) {
    std::size_t pos = current->end;
    std::optional<Disposition> disposition;
    for (;;) {  // part headers, up to the empty line; each step consumes one line
      const auto nl = body.find('\n', pos);
      if (nl == std::string_view::npos) return Fail(Malformed("unexpected end of part headers"));
      std::string_view line = body.substr(pos, nl - pos);
      pos = nl + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.empty()) break;
      const auto colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        return Fail(Malformed("malformed part header line"));
      }
      if (text::EqualsIgnoreCase(text::TrimBlanks(line.substr(0, colon)), "content-disposition")) {
        disposition = ParseDisposition(line.substr(colon + 1));
      }
    }
    // The content runs up to the newline before the next delimiter line; a delimiter right
    // after the headers means empty content.
    std::optional<Delimiter> next = DelimiterAt(body, pos, delimiter);
    std::size_t contentEnd = pos;
    for (std::size_t search = pos; !next;) {
      const auto hit = body.find(separator, search);
      if (hit == std::string_view::npos) return Fail(Malformed("unexpected end of body"));
      next = DelimiterAt(body, hit + separator.size() - delimiter.size(), delimiter);
      contentEnd = hit;
      search = hit + 1;
    }
    if (disposition) parts.push_back({std::move(*disposition), body.substr(pos, contentEnd - pos)});
    current = next;
  }
  return parts;
}

}  // namespace

Result<Pairs> ParseMultipart(std::string_view contentType, std::string_view body) {
  auto parts = ParseParts(contentType, body);
  if (!parts) return Fail(parts.error());
  Pairs plain;
  for (Part& part : *parts) {
    if (!part.disposition.fileName) {
      plain.emplace_back(std::move(part.disposition.name), std::string(part.content));
    }
  }
  return plain;
}

Result<std::vector<FilePart>> ParseMultipartFiles(std::string_view contentType,
                                                  std::string_view body) {
  auto parts = ParseParts(contentType, body);
  if (!parts) return Fail(parts.error());
  std::vector<FilePart> files;
  for (Part& part : *parts) {
    if (part.disposition.fileName) {
      files.push_back(
          {std::move(part.disposition.name), std::move(*part.disposition.fileName), part.content});
    }
  }
  return files;
}

}  // namespace platform::form
