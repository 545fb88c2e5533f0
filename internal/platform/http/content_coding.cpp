/*
 * Picks the coding a response body goes out in and records that choice's dependence in Vary.
 * ChooseEncoding joins the request's Accept-Encoding lines, lets Weigh turn each element into a
 * weight in thousandths, then compares the offered codings with identity. IsCompressibleType
 * judges the media type alone, without its parameters. VaryOnAcceptEncoding changes the response
 * only when VariesOnAcceptEncoding finds neither the field name nor "*" there.
 */
#include "internal/platform/http/content_coding.hpp"

#include <array>
#include <optional>

#include "internal/platform/http/field_list.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::http {

namespace {

using compress::Encoding;
using text::StartsWithIgnoreCase;

std::string_view MediaTypeOf(std::string_view contentType) {
  return text::TrimBlanks(contentType.substr(0, contentType.find(';')));
}

bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

// A weight in thousandths: "0", "0.5", "1", "1.000" and the like; nullopt for anything else.
std::optional<int> ParseWeight(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int whole = text[0] - '0';
  text.remove_prefix(1);
  if (text.empty()) return whole * 1000;
  // The dot and at most three digits make four characters. For "0.25" the loop adds 2 * 100 and 5
  // * 10, giving 250; "1." passes as 1000, since no digits are left to add.
  if (text[0] != '.' || text.size() > 4) return std::nullopt;
  int thousandths = 0;
  int scale = 100;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    thousandths += (c - '0') * scale;
    scale /= 10;
  }
  if (whole == 1 && thousandths != 0) return std::nullopt;
  return whole * 1000 + thousandths;
}

// The weights a request gives, each from the first element that names it.
struct Weights {
  std::array<std::optional<int>, compress::kEncodingCount> named;
  std::optional<int> any;  // "*"

  int Of(Encoding encoding) const {
    // Tests whether a weight was given, not whether it is above zero, so "br;q=0, *" keeps br at 0
    // instead of taking the 1000 of "*".
    if (auto w = named[static_cast<std::size_t>(encoding)]) return *w;
    return any.value_or(0);
  }
  // Identity is acceptable unless excluded, but below every coding the request names.
  int OfIdentity() const {
    if (auto w = named[static_cast<std::size_t>(Encoding::kIdentity)]) return *w;
    // 1 is the smallest weight above zero, so even "gzip;q=0.001", also at 1, still wins the tie
    // in ChooseEncoding.
    return any.value_or(1);
  }
};

std::optional<Encoding> CodingNamed(std::string_view name) {
  if (EqualsIgnoreCase(name, "gzip") || EqualsIgnoreCase(name, "x-gzip")) return Encoding::kGzip;
  if (EqualsIgnoreCase(name, "br")) return Encoding::kBrotli;
  if (EqualsIgnoreCase(name, "identity")) return Encoding::kIdentity;
  return std::nullopt;
}

// Leaves the weights untouched when a parameter has no "=" (so "gzip;" is ignored) or a q is
// malformed. Other parameters are skipped, and of several q the last counts.
void Weigh(Weights& weights, std::string_view element) {
  std::size_t semicolon = element.find(';');
  std::string_view name = text::TrimBlanks(element.substr(0, semicolon));
  int weight = 1000;
  while (semicolon != std::string_view::npos) {
    element.remove_prefix(semicolon + 1);
    semicolon = element.find(';');
    std::string_view param = element.substr(0, semicolon);
    std::size_t eq = param.find('=');
    if (eq == std::string_view::npos) return;
    if (!EqualsIgnoreCase(text::TrimBlanks(param.substr(0, eq)), "q")) continue;
    std::optional<int> parsed = ParseWeight(text::TrimBlanks(param.substr(eq + 1)));
    if (!parsed) return;
    weight = *parsed;
  }
  if (name == "*") {
    if (!weights.any) weights.any = weight;
  } else if (std::optional<Encoding> coding = CodingNamed(name)) {
    auto& slot = weights.named[static_cast<std::size_t>(*coding)];
    if (!slot) slot = weight;
  }
}

}  // namespace

bool IsCompressibleType(std::string_view contentType) {
  std::string_view type = MediaTypeOf(contentType);
  if (StartsWithIgnoreCase(type, "text/")) return true;
  for (std::string_view exact :
       {"application/json", "application/javascript", "application/xml", "image/svg+xml"}) {
    if (EqualsIgnoreCase(type, exact)) return true;
  }
  return StartsWithIgnoreCase(type, "application/") &&
         (EndsWithIgnoreCase(type, "+xml") || EndsWithIgnoreCase(type, "+json"));
}

Encoding ChooseEncoding(const Headers& request, std::span<const Encoding> offered) {
  if (offered.empty() || !request.Has("Accept-Encoding")) return Encoding::kIdentity;
  Weights weights;
  ForEachElement(CombinedField(request, "Accept-Encoding"),
                 [&](std::string_view element) { Weigh(weights, element); });
  Encoding best = Encoding::kIdentity;
  int bestWeight = 0;
  for (Encoding encoding : offered) {
    // Strictly greater, so the earlier of two equal codings stays, and one weighed 0 is never
    // taken.
    if (int w = weights.Of(encoding); w > bestWeight) {
      best = encoding;
      bestWeight = w;
    }
  }
  // A tie with identity goes to the coding: "*;q=0.5" gives both 500, so the first offered one is
  // sent. With "gzip;q=0.5, identity" it is 500 against 1000, and identity stays.
  return bestWeight > 0 && bestWeight >= weights.OfIdentity() ? best : Encoding::kIdentity;
}

bool VariesOnAcceptEncoding(const Response& res) {
  bool named = false;
  ForEachElement(CombinedField(res.HeaderList(), "Vary"), [&](std::string_view element) {
    if (element == "*" || EqualsIgnoreCase(element, "Accept-Encoding")) named = true;
  });
  return named;
}

void VaryOnAcceptEncoding(Response& res) {
  if (VariesOnAcceptEncoding(res)) return;
  std::string vary = CombinedField(res.HeaderList(), "Vary");
  res.SetHeader("Vary", vary.empty() ? "Accept-Encoding" : vary + ", Accept-Encoding");
}

}  // namespace platform::http
