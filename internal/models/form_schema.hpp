#pragma once

#include <string_view>

#include "internal/models/article_form.hpp"
#include "internal/models/tag_form.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/form/schema.hpp"

namespace blog::models {

// The fields of the administration forms: the names a request body fills them by and the
// rules they must meet. A platform::form::Validator finds these by the record's type.
const platform::form::Schema<ArticleForm>& FormSchema(const ArticleForm&);
const platform::form::Schema<TagForm>& FormSchema(const TagForm&);

// Fills a form from a posted body (platform::form::Decode); fields the body does not name
// keep what the caller put in them. ArticleForm::ActiveTags is never filled from a body.
platform::Error DecodeForm(std::string_view contentType, std::string_view body, ArticleForm& form);
platform::Error DecodeForm(std::string_view contentType, std::string_view body, TagForm& form);

}  // namespace blog::models
