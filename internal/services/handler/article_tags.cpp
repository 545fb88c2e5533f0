/*
 * Reads an article's tags either straight from the repository or through a shared cache part,
 * depending on the setting. The cached path turns the tags into generic records and back, so
 * callers get the same model type both ways.
 */
#include "internal/services/handler/article_tags.hpp"

#include <string>

namespace blog::handler {

platform::Result<std::vector<models::Tag>> ArticleTags(const IServiceProvider& sp,
                                                       const platform::Context& ctx,
                                                       std::int64_t id) {
  if (!sp.GetEnvService().IsCacheSharedParts())
    return sp.GetTagRepository().GetByArticleID(ctx, id);
  // The id is in the key, so each article has its own part: article 7 uses "article-tags:7".
  auto part = sp.GetCacheService().SharedPart(
      "article-tags:" + std::to_string(id), [&]() -> platform::Result<platform::Value> {
        auto tags = sp.GetTagRepository().GetByArticleID(ctx, id);
        if (!tags) return platform::Fail(tags.error());
        platform::Value::List list;
        list.reserve(tags->size());
        for (models::Tag& t : *tags) {
          list.push_back(platform::Value::Record(
              "Tag", {{"ID", t.ID}, {"Name", std::move(t.Name)}, {"URL", std::move(t.URL)}}));
        }
        return platform::Value(std::move(list));
      });
  if (!part) return platform::Fail(part.error());
  std::vector<models::Tag> tags;
  tags.reserve(part->AsList().size());
  for (const platform::Value& t : part->AsList()) {
    // Fields are read by position, so the order ID, Name, URL must match the record built above.
    const auto& fields = t.AsFields();
    tags.push_back({.ID = fields[0].second.AsInt(),
                    .Name = fields[1].second.AsString(),
                    .URL = fields[2].second.AsString()});
  }
  return tags;
}

}  // namespace blog::handler
