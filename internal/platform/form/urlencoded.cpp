/*
 * Turns URL-encoded text into key and value pairs and rewrites bracketed keys in dotted form. The
 * two steps are independent: ParseUrlEncoded leaves brackets in its keys, and FoldBrackets expects
 * a key that is already decoded.
 */
#include "internal/platform/form/urlencoded.hpp"

#include "internal/platform/text/percent.hpp"

namespace platform::form {
namespace {

std::string DecodeComponent(std::string_view s) {
  return *text::PercentDecode(s, text::Plus::Blank, text::BadEscape::Kept);
}

}  // namespace

Pairs ParseUrlEncoded(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    // The text is split before it is decoded, so "%26" and "%3D" become data and do not separate
    // anything.
    const auto amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives the key "a" and the value "b=c".
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(DecodeComponent(piece), std::string{});
    } else {
      pairs.emplace_back(DecodeComponent(piece.substr(0, eq)),
                         DecodeComponent(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

std::string FoldBrackets(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  while (!key.empty()) {
    const auto open = key.find('[');
    // A missing "[" makes close npos as well, so the one test below covers both cases.
    const auto close = open == std::string_view::npos ? open : key.find(']', open);
    if (close == std::string_view::npos) {
      out += key;
      break;
    }
    out += key.substr(0, open);
    if (close > open + 1) {
      out += '.';
      out += key.substr(open + 1, close - open - 1);
    }
    key.remove_prefix(close + 1);
  }
  return out;
}

}  // namespace platform::form
