#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/schema.hpp"
#include "internal/platform/form/translator.hpp"

namespace platform::form {

// One failed rule of one field.
struct Failure {
  std::string rule;   // "required", "max", "uri"
  std::string param;  // "255" for max, empty otherwise
  std::string field;  // the field's name, "Street"
  std::string label;  // what messages call the field, in their own language
  std::string key;    // record and field name, "Address.Street"
};

// Checks records against the rules of their schema. Meant to be made for one request: it
// holds the label function installed on it and nothing else.
//
//   required  the text is not empty (blanks count as content)
//   max=n     at most n characters (code points; a stray byte counts as one)
//   uri       an absolute address or an absolute path (IsURI)
class Validator {
 public:
  using LabelFunc = std::function<std::string(std::string_view field)>;

  // Puts the message of one of this validator's rules into a translator, under the rule's
  // name. Fails for a rule the validator does not have, or when the translator already
  // holds a message for it.
  Error RegisterTranslation(std::string_view rule, Translator& translator, std::string text) const;

  // How failures name their field; without one the field name itself is used.
  void RegisterLabelFunc(LabelFunc labels) { labels_ = std::move(labels); }

  // The failures of a record in field order, at most one per field (the first rule that
  // fails). The record's schema is found by the call FormSchema(record), declared next to the
  // record type.
  template <class R>
  std::vector<Failure> Validate(const R& record) const {
    const auto& schema = FormSchema(record);
    return Validate(schema.Name(), schema.Texts(record));
  }

  std::vector<Failure> Validate(std::string_view recordName,
                                std::span<const CheckedText> fields) const;

 private:
  LabelFunc labels_;
};

// Whether one rule holds for a text.
bool Holds(const Rule& rule, std::string_view value);

}  // namespace platform::form
