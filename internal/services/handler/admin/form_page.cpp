#include "internal/services/handler/admin/form_page.hpp"

#include <charconv>

#include "internal/helpers/trans/trans.hpp"
#include "internal/helpers/validate/validate.hpp"
#include "internal/models/form_schema.hpp"
#include "internal/platform/form/translator.hpp"
#include "internal/platform/form/validator.hpp"

namespace blog::handler::admin {

namespace {

// A decimal integer: an optional sign and digits, within the signed 64-bit range.
std::optional<std::int64_t> ParseInt(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;  // from_chars would take this second sign
  }
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

struct FormCheck::State {
  platform::form::Validator validator;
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
  auto state = std::make_shared<State>();
  auto translator = trans::GetDefaultTranslator(state->validator);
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
    const std::optional<std::int64_t> id = ParseInt(item);
    if (!id) return platform::Fail(platform::Error("invalid tag id \"" + item + "\""));
    ids.push_back(*id);
  }
  for (std::int64_t id : ids) form.ActiveTags[id] = true;
  return ids;
}

std::int64_t RouteID(const platform::http::Context& c) {
  return ParseInt(c.Param("id")).value_or(0);
}

platform::Value ToValue(const Messages& messages) {
  platform::Value::Map map;
  for (const auto& [key, message] : messages) map.emplace(key, message);
  return map;
}

}  // namespace blog::handler::admin
