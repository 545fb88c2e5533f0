#pragma once

#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/services/writes/messages.hpp"

namespace blog::writes {

// A form's URL field, which a unique key of the database keeps apart from every other row's.
struct URLField {
  std::string_view field;      // the message key, "ArticleForm.URL"
  std::string_view uniqueKey;  // the database's key, "article_url"
  std::string_view taken;      // the message when another row has the URL
};

// What a form save whose transaction ended with `err` shows next to the URL field: the field's
// own message when the unique key refused the URL (another save stored it after this one
// checked it), or that the save may have been written when the COMMIT's answer was lost. Any
// other error ends the request.
platform::Result<Messages> FailedSave(const platform::Error& err, const URLField& url);

}  // namespace blog::writes
