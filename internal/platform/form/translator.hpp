#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::form {

// The cardinal plural categories a language may pick for a count.
enum class Plural { One, Few, Many, Other };
using PluralRule = Plural (*)(std::int64_t n);

// A message source for one language: texts under keys, with "{0}", "{1}"... standing for
// parameters, and for counted nouns one text per plural category.
class Translator {
 public:
  Translator(std::string locale, PluralRule cardinal);

  const std::string& Locale() const { return locale_; }

  // Each fails when the key (with that category) already holds a text.
  Error Add(std::string_view key, std::string text);
  Error AddCardinal(std::string_view key, Plural category, std::string text);

  // The text under key with its placeholders filled; the key itself when there is none.
  std::string T(std::string_view key, std::span<const std::string> params) const;

  // The counted form of key for the number written in digits, "{0}" being the number. A
  // number that is not an integer takes the Other category.
  std::string C(std::string_view key, std::string_view number) const;

 private:
  std::string locale_;
  PluralRule cardinal_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::pair<std::string, Plural>, std::string, std::less<>> counted_;
};

}  // namespace platform::form
