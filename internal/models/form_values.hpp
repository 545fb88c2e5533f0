#pragma once

#include "internal/models/article_form.hpp"
#include "internal/models/tag_form.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::models {

// The form records as the form templates read them. ActiveTags becomes a map from the id's
// decimal text to true, so that a template tests a tag's id for membership by key.
platform::Value ToValue(const ArticleForm& f);
platform::Value ToValue(const TagForm& f);

}  // namespace blog::models
