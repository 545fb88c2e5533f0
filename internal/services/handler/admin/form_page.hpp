#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/models/article_form.hpp"
#include "internal/models/tag_form.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/writes/messages.hpp"

namespace blog::handler::admin {

using writes::Messages;

// The validator and its Russian messages of one form request. Made fresh for every request to
// an add or edit page, before anything is read.
class FormCheck {
 public:
  static platform::Result<FormCheck> Make();

  // Decodes the posted body into the form and returns the messages of the failed rules.
  platform::Result<Messages> DecodeAndValidate(const platform::http::Context& c,
                                               models::ArticleForm& form);
  platform::Result<Messages> DecodeAndValidate(const platform::http::Context& c,
                                               models::TagForm& form);

 private:
  struct State;
  explicit FormCheck(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Reads the posted tag ids, in order and with repeats, marking each as chosen in ActiveTags.
// The first item that is not a decimal integer ends the request with an error naming it.
platform::Result<std::vector<std::int64_t>> ReadTagIDs(models::ArticleForm& form);

// The route's integer id; the route pattern has already checked its form.
std::int64_t RouteID(const platform::http::Context& c);

platform::Value ToValue(const Messages& messages);

}  // namespace blog::handler::admin
