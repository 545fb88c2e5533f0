/*
 * Supplies the Russian wording for form validation messages. GetDefaultTranslator builds a
 * translator around RussianCardinal, fills it with the rule messages and the counted noun, and
 * hands Label to the validator so that messages show Russian field names.
 */
#include "internal/helpers/form_messages/form_messages.hpp"

#include <array>
#include <utility>

namespace blog::form_messages {

namespace form = platform::form;

// std::less<> lets find take a string_view without building a string for each look-up.
const std::map<std::string, std::string, std::less<>> fieldNames{
    {"Tag", "Тег"},        {"Title", "Название"},
    {"Image", "Картинка"}, {"PublishTime", "Дата публикации"},
    {"Text", "Текст"},
};

std::string Label(std::string_view field) {
  const auto it = fieldNames.find(field);
  return it == fieldNames.end() ? std::string(field) : it->second;
}

// The last digit picks the form, except that 11 to 14 always take Many: 1 and 21 give One, 3 and
// 24 give Few, while 0, 5, 11 and 112 give Many.
form::Plural RussianCardinal(std::int64_t n) {
  // Remainders taken before the sign is dropped, so that no number is out of range.
  const std::int64_t mod10 = n % 10 < 0 ? -(n % 10) : n % 10;
  const std::int64_t mod100 = n % 100 < 0 ? -(n % 100) : n % 100;
  if (mod10 == 1 && mod100 != 11) return form::Plural::One;
  if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return form::Plural::Few;
  return form::Plural::Many;
}

platform::Result<form::Translator> GetDefaultTranslator(form::Validator& v) {
  form::Translator tr("ru", RussianCardinal);
  const std::array<std::pair<std::string_view, std::string>, 3> messages{{
      {"required", "{0} обязательное поле"},
      {"max", "{0} должен содержать максимум {1}"},
      {"uri", "{0} должен быть URI"},
  }};
  for (const auto& [rule, text] : messages) {
    if (platform::Error e = v.RegisterTranslation(rule, tr, text)) return platform::Fail(e);
  }
  // The forms of the counted noun are stored under kMaxCountKey. RussianCardinal returns One, Few
  // or Many, so 21 reads "21 символ" and 255 reads "255 символов".
  const std::array<std::pair<form::Plural, std::string>, 4> counts{{
      {form::Plural::One, "{0} символ"},
      {form::Plural::Few, "{0} символа"},
      {form::Plural::Many, "{0} символов"},
      {form::Plural::Other, "{0} символы"},
  }};
  for (const auto& [category, text] : counts) {
    if (platform::Error e = tr.AddCardinal(kMaxCountKey, category, text)) {
      return platform::Fail(e);
    }
  }
  v.RegisterLabelFunc(Label);
  return tr;
}

}  // namespace blog::form_messages
