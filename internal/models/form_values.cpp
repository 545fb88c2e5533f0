/*
 * Turns the form records into named record values for templates, with fields named as in the
 * structs. Scalar fields are passed as they are, while the article's two collections are first
 * rebuilt as a list and a map.
 */
#include "internal/models/form_values.hpp"

#include <string>

namespace blog::models {

platform::Value ToValue(const ArticleForm& f) {
  // Keeps the posted order and any repeated ids, still as texts.
  platform::Value::List tags(f.Tags.begin(), f.Tags.end());
  platform::Value::Map activeTags;
  // Ids are unique in the source map and so are their decimal texts, so emplace never meets an
  // existing key: 7 gives the key "7".
  for (const auto& [id, chosen] : f.ActiveTags) activeTags.emplace(std::to_string(id), chosen);

  // Both collections are moved into the record and must not be read after this.
  return platform::Value::Record("ArticleForm", {
                                                    {"ID", f.ID},
                                                    {"Title", f.Title},
                                                    {"Image", f.Image},
                                                    {"URL", f.URL},
                                                    {"Text", f.Text},
                                                    {"PreviewText", f.PreviewText},
                                                    {"MetaKeywords", f.MetaKeywords},
                                                    {"MetaDescription", f.MetaDescription},
                                                    {"IsActive", f.IsActive},
                                                    {"PublishTime", f.PublishTime},
                                                    {"Tags", std::move(tags)},
                                                    {"ActiveTags", std::move(activeTags)},
                                                });
}

platform::Value ToValue(const TagForm& f) {
  return platform::Value::Record("TagForm", {{"ID", f.ID}, {"Tag", f.Tag}, {"URL", f.URL}});
}

}  // namespace blog::models
