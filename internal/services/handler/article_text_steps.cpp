/*
 * Optional steps for article text and reading times, each checking its own setting or an absent
 * value first, so callers can run them unconditionally. The text steps rewrite the caller's string
 * in place, which makes the order of calls matter.
 */
#include "internal/services/handler/article_text_steps.hpp"

#include "internal/helpers/headings/headings.hpp"
#include "internal/helpers/reading_time/reading_time.hpp"
#include "internal/helpers/typography/typography.hpp"
#include "internal/platform/text/integer.hpp"
#include "internal/services/handler/head.hpp"

namespace blog::handler {

std::optional<std::size_t> ReadingMinutes(const IEnv& env, std::string_view html) {
  if (!env.IsReadingTimeEnabled()) return std::nullopt;
  return reading_time::Minutes(reading_time::CountWords(html));
}

void AddReadingTime(platform::Value::Map& data, std::optional<std::size_t> minutes) {
  if (!minutes) return;
  data["readingTime"] = reading_time::Phrase(*minutes);
  auto head = data.find(kHeadKey);
  if (head == data.end()) return;
  // Works on copies and replaces the head last, because `ld` points into the head that is being
  // replaced.
  platform::Value::Map withTime = head->second.AsMap();
  if (const platform::Value* ld = head->second.Find("jsonLD")) {
    platform::Value::Map posting = ld->AsMap();
    posting["timeRequired"] = reading_time::Duration(*minutes);
    withTime["jsonLD"] = std::move(posting);
  }
  head->second = std::move(withTime);
}

void AddReadingTimes(const IEnv& env, const std::vector<models::ArticlePreview>& previews,
                     std::vector<dto::ArticlePreviewDTO>& views) {
  if (!env.IsReadingTimeEnabled()) return;
  for (std::size_t i = 0; i < views.size() && i < previews.size(); ++i) {
    // Text that is not a number, zero and negative values leave the view without a reading time;
    // the check also keeps a negative number out of the unsigned cast.
    const auto minutes = platform::text::ParseInt64(models::TextOf(previews[i].ReadingMinutes));
    if (minutes && *minutes > 0)
      views[i].ReadingTime = reading_time::Phrase(static_cast<std::size_t>(*minutes));
  }
}

void SetTypography(const IEnv& env, std::string& html) {
  if (env.IsTypographyEnabled()) html = typography::Set(html);
}

std::string LinkHeadings(const IEnv& env, std::string& html) {
  if (!env.IsArticleTocEnabled()) return {};
  headings::Linked linked = headings::LinkHeadings(html);
  html = std::move(linked.html);
  return std::move(linked.toc);
}

}  // namespace blog::handler
