#pragma once

#include <cstdlib>
#include <string_view>

#include "internal/helpers/form_messages/form_messages.hpp"
#include "internal/helpers/validate/validate.hpp"
#include "internal/models/form_schema.hpp"
#include "internal/models/form_values.hpp"
#include "internal/platform/form/validator.hpp"

namespace fuzz {

// What an add or edit page does with a posted body, for both administration forms: a fresh
// validator and translator, the body decoded into the form, the form validated, the messages
// built, and the form turned into the value its template reads.
template <class Form>
void DecodeAndValidate(std::string_view contentType, std::string_view body) {
  platform::form::Validator validator;
  auto translator = blog::form_messages::GetDefaultTranslator(validator);
  if (!translator) std::abort();  // a fresh translator always takes the messages
  Form form;
  if (blog::models::DecodeForm(contentType, body, form)) return;
  const auto failures = validator.Validate(form);
  (void)blog::validate::FormatValidateErrors(failures, *translator);
  (void)blog::models::ToValue(form);
}

inline void DecodeAndValidateBoth(std::string_view contentType, std::string_view body) {
  DecodeAndValidate<blog::models::ArticleForm>(contentType, body);
  DecodeAndValidate<blog::models::TagForm>(contentType, body);
}

}  // namespace fuzz
