#include "internal/helpers/validate/validate.hpp"

#include <locale.h>
#include <wctype.h>
#include <vector>

#include "internal/helpers/form_messages/form_messages.hpp"
#include "internal/platform/text/utf8.hpp"

namespace blog::validate {
namespace {

namespace form = platform::form;
namespace text = platform::text;

// Upper-cases the first code point by the Unicode mapping of the C.UTF-8 locale, which is
// independent of the process locale; text that does not start with a valid code point, or a
// system without that locale, is left as it is.
std::string UpperFirst(std::string s) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (s.empty() || unicode == locale_t{}) return s;
  const text::CodePoint first = text::DecodeFirst(s);
  if (!first.valid) return s;
  const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(first.value), unicode));
  return upper == first.value ? s : text::EncodeUtf8(upper) + s.substr(first.size);
}

}  // namespace

std::map<std::string, std::string> FormatValidateErrors(std::span<const form::Failure> failures,
                                                        const form::Translator& tr) {
  std::map<std::string, std::string> messages;
  for (const form::Failure& f : failures) {
    std::vector<std::string> params{f.label};
    if (f.rule == "max") params.push_back(tr.C(form_messages::kMaxCountKey, f.param));
    messages[f.key] = UpperFirst(tr.T(f.rule, params));
  }
  return messages;
}

}  // namespace blog::validate
