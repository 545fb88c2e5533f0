/*
 * Turns a posted form into a filled model plus the messages of its failed rules, and holds small
 * helpers that admin pages share. FormCheck::Make pairs a validator with its translator and has to
 * succeed before DecodeAndValidate runs; both public overloads forward to one template in State. A
 * body that cannot be decoded travels as an error, while broken rules come back as ordinary
 * messages, so a caller can tell a bad request from a form to show again.
 */
#include "internal/services/handler/admin/form_page.hpp"

#include "internal/helpers/form_messages/form_messages.hpp"
#include "internal/helpers/validate/validate.hpp"
#include "internal/models/form_schema.hpp"
#include "internal/platform/form/translator.hpp"
#include "internal/platform/form/validator.hpp"
#include "internal/platform/text/integer.hpp"

namespace blog::handler::admin {

struct FormCheck::State {
  platform::form::Validator validator;
  // Empty only until Make fills it; DecodeAndValidate dereferences it without a check, so a
  // FormCheck must not exist without it.
  std::optional<platform::form::Translator> translator;

  template <class Form>
  platform::Result<Messages> DecodeAndValidate(const platform::http::Context& c, Form& form) {
    if (platform::Error err = models::DecodeForm(c.Header("Content-Type"), c.Body(), form)) {
      return platform::Fail(err);
    }
    const std::vector<platform::form::Failure> failures = validator.Validate(form);
    return validate::FormatValidateErrors(failures, *translator);
  }
};

platform::Result<FormCheck> FormCheck::Make() {
  // Held on the heap so that the validator given to the translator keeps its address when the
  // FormCheck moves.
  auto state = std::make_shared<State>();
  auto translator = form_messages::GetDefaultTranslator(state->validator);
  if (!translator) return platform::Fail(translator.error());
  state->translator = std::move(*translator);
  return FormCheck(std::move(state));
}

platform::Result<Messages> FormCheck::DecodeAndValidate(const platform::http::Context& c,
                                                        models::ArticleForm& form) {
  return state_->DecodeAndValidate(c, form);
}

platform::Result<Messages> FormCheck::DecodeAndValidate(const platform::http::Context& c,
                                                        models::TagForm& form) {
  return state_->DecodeAndValidate(c, form);
}

platform::Result<std::vector<std::int64_t>> ReadTagIDs(models::ArticleForm& form) {
  std::vector<std::int64_t> ids;
  ids.reserve(form.Tags.size());
  for (const std::string& item : form.Tags) {
    const std::optional<std::int64_t> id = platform::text::ParseInt64(item);
    if (!id) return platform::Fail(platform::Error("invalid tag id \"" + item + "\""));
    ids.push_back(*id);
  }
  // Marking waits until every item has parsed, so a bad item leaves ActiveTags untouched. Items
  // "3", "7", "3" return 3, 7, 3 and mark 3 and 7.
  for (std::int64_t id : ids) form.ActiveTags[id] = true;
  return ids;
}

std::int64_t RouteID(const platform::http::Context& c) {
  // Text that does not parse as a 64-bit integer becomes 0 instead of an error.
  return platform::text::ParseInt64(c.Param("id")).value_or(0);
}

platform::Value ToValue(const Messages& messages) {
  platform::Value::Map map;
  for (const auto& [key, message] : messages) map.emplace(key, message);
  return map;
}

}  // namespace blog::handler::admin
