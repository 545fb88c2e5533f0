#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/translator.hpp"
#include "internal/platform/form/validator.hpp"

namespace blog::form_messages {

// The Russian words of the form pages' messages: the labels of the fields, the plural rule of
// counts and the validator's translator.

// The Russian label of each form field that has one, keyed by the field name alone whatever
// record it belongs to. Built before main and only read afterwards.
extern const std::map<std::string, std::string, std::less<>> fieldNames;

// The label messages use for a field: its entry in fieldNames, else its own name.
std::string Label(std::string_view field);

// The Russian cardinal plural rule for an integer.
platform::form::Plural RussianCardinal(std::int64_t n);

// The translator key of the counted noun in the max message ("255 символов").
inline constexpr std::string_view kMaxCountKey = "max-items";

// Makes the Russian translator, registers the messages of the validator's rules on it, and
// only then installs the label function on the validator. The first registration that fails
// is returned at once, and no label function is installed.
platform::Result<platform::form::Translator> GetDefaultTranslator(platform::form::Validator& v);

}  // namespace blog::form_messages
