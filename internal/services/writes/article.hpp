#pragma once

#include <cstdint>
#include <vector>

#include "internal/helpers/article_text/article_text.hpp"
#include "internal/models/article_form.hpp"
#include "internal/models/tag.hpp"
#include "internal/services/writes/messages.hpp"
#include "internal/services/writes/series.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::writes {

// The write sequences of the article pages. Each takes the decoded form, the messages of its
// field rules and the posted tag ids (repeats allowed), adds the checks that need the stored
// articles or go beyond the rules (a URL another article has, a publication date that is no
// real day), and when no message remains writes the article, its links and the journal row of
// `actor` in one transaction
// and empties the cache after the commit. The result is the messages to show, empty when
// saved; a URL that another save took meanwhile, and a COMMIT whose answer was lost, are
// messages too (FailedSave). A Markdown text is rendered into the article's HTML text, and its
// source is written beside it by a statement of its own in the same transaction.
platform::Result<Messages> AddArticle(const ArticleServices& services, const platform::Context& ctx,
                                      const Actor& actor, const models::ArticleForm& form,
                                      Messages messages, const std::vector<std::int64_t>& tagIDs,
                                      article_text::Format format,
                                      const std::optional<SeriesChoice>& series = std::nullopt);

// With `series` the article takes the place in a series it names (or leaves its series), in the
// same transaction; a place another article holds is a message. Without it its place stays.
//
// The links become the posted ones: those added and removed are found against the links as
// they stand once the save holds the article's row.
platform::Result<Messages> UpdateArticle(const ArticleServices& services,
                                         const platform::Context& ctx, const Actor& actor,
                                         std::int64_t id, const models::ArticleForm& form,
                                         Messages messages, const std::vector<std::int64_t>& tagIDs,
                                         article_text::Format format,
                                         const std::optional<SeriesChoice>& series = std::nullopt);

// The article's links, then the article.
platform::Error DeleteArticle(const ArticleServices& services, const platform::Context& ctx,
                              const Actor& actor, std::int64_t id);

}  // namespace blog::writes
