/*
 * Applies the rules of a schema to the texts of a record and reports what failed. Validate walks
 * the fields, asks Holds about each rule and copies names, parameter and label into a Failure, so
 * the result does not depend on the views it was built from. Messages are stored in a Translator
 * under the same names that Rule::Name returns.
 */
#include "internal/platform/form/validator.hpp"

#include <algorithm>
#include <array>

#include "internal/platform/form/uri.hpp"
#include "internal/platform/text/utf8.hpp"

namespace platform::form {

std::string_view Rule::Name() const {
  switch (kind) {
    case Kind::Required:
      return "required";
    case Kind::Max:
      return "max";
    case Kind::Uri:
      return "uri";
  }
  return {};
}

std::string Rule::Param() const { return kind == Kind::Max ? std::to_string(limit) : ""; }

bool Holds(const Rule& rule, std::string_view value) {
  switch (rule.kind) {
    case Rule::Kind::Required:
      return !value.empty();
    case Rule::Kind::Max:
      // A negative limit is refused before the cast, which would turn it into a huge one that
      // every text meets.
      return rule.limit >= 0 &&
             text::CountCharacters(value) <= static_cast<std::size_t>(rule.limit);
    case Rule::Kind::Uri:
      // IsURI rejects the empty text, so this rule also fails for a field left blank.
      return IsURI(value);
  }
  return false;
}

Error Validator::RegisterTranslation(std::string_view rule, Translator& translator,
                                     std::string text) const {
  // These names must match Rule::Name, or the messages of a rule missing here cannot be
  // registered.
  static constexpr std::array<std::string_view, 3> kRules{"required", "max", "uri"};
  if (std::find(kRules.begin(), kRules.end(), rule) == kRules.end()) {
    return Error("validator: no rule named \"" + std::string(rule) + "\"");
  }
  return translator.Add(rule, std::move(text));
}

std::vector<Failure> Validator::Validate(std::string_view recordName,
                                         std::span<const CheckedText> fields) const {
  std::vector<Failure> failures;
  for (const CheckedText& field : fields) {
    for (const Rule& rule : field.rules) {
      if (Holds(rule, *field.value)) continue;
      failures.push_back({std::string(rule.Name()), rule.Param(), std::string(field.name),
                          labels_ ? labels_(field.name) : std::string(field.name),
                          std::string(recordName) + "." + std::string(field.name)});
      // The order of a field's rules therefore decides which failure is reported.
      break;
    }
  }
  return failures;
}

}  // namespace platform::form
