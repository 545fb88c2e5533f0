#pragma once

#include <cstdint>
#include <optional>

#include "internal/models/tag_form.hpp"
#include "internal/services/writes/messages.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::writes {

// The write sequences of the tag pages, as for articles: the messages of the field rules, a
// URL that another tag has, then the write and its journal row in one transaction and the cache
// emptied after it.
platform::Result<Messages> AddTag(const TagServices& services, const platform::Context& ctx,
                                  const Actor& actor, const models::TagForm& form,
                                  Messages messages);
// `id` is the tag of the route; it keeping its own URL is no conflict.
platform::Result<Messages> UpdateTag(const TagServices& services, const platform::Context& ctx,
                                     const Actor& actor, std::int64_t id,
                                     const models::TagForm& form, Messages messages);
platform::Error DeleteTag(const TagServices& services, const platform::Context& ctx,
                          const Actor& actor, std::int64_t id);

}  // namespace blog::writes
