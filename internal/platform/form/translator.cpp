/*
 * Keeps the messages of one language and fills in their placeholders. Add and AddCardinal load two
 * separate maps, and the const lookups T and C read them, passing the text they find to Fill. A
 * missing text is not an error: T then gives the key and C the bare number.
 */
#include "internal/platform/form/translator.hpp"

#include "internal/platform/form/store.hpp"

namespace platform::form {
namespace {

// Replaces "{i}" with params[i] in one pass, so text inside a parameter is never replaced.
std::string Fill(std::string_view text, std::span<const std::string> params) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A placeholder is one digit with a matching parameter: given a single parameter, "{0}" is
    // replaced, while "{1}" and "{10}" are copied as written.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' &&
        text[i + 1] <= '9' && static_cast<std::size_t>(text[i + 1] - '0') < params.size()) {
      out += params[text[i + 1] - '0'];
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Translator::Translator(std::string locale, PluralRule cardinal)
    : locale_(std::move(locale)), cardinal_(cardinal) {}

Error Translator::Add(std::string_view key, std::string text) {
  if (!texts_.try_emplace(std::string(key), std::move(text)).second) {
    return Error("translator: conflicting key \"" + std::string(key) + "\"");
  }
  return {};
}

Error Translator::AddCardinal(std::string_view key, Plural category, std::string text) {
  if (!counted_.try_emplace({std::string(key), category}, std::move(text)).second) {
    return Error("translator: conflicting plural form of key \"" + std::string(key) + "\"");
  }
  return {};
}

std::string Translator::T(std::string_view key, std::span<const std::string> params) const {
  const auto it = texts_.find(key);
  return it == texts_.end() ? std::string(key) : Fill(it->second, params);
}

std::string Translator::C(std::string_view key, std::string_view number) const {
  // ParseInt reads the empty text as 0, so without this test an empty number would take the
  // category of 0 instead of Other.
  const auto n = number.empty() ? std::nullopt : ParseInt(number);
  const Plural category = n ? cardinal_(*n) : Plural::Other;
  // The lookup is for exactly this category; a key that lacks it does not fall back to its Other
  // text.
  const auto it = counted_.find(std::pair{std::string(key), category});
  if (it == counted_.end()) return std::string(number);
  const std::string param(number);
  return Fill(it->second, std::span(&param, 1));
}

}  // namespace platform::form
