#include "internal/dto/values.hpp"

namespace blog::dto {

namespace {

template <class Record>
platform::Value ListOf(const std::vector<Record>& records) {
  platform::Value::List list;
  list.reserve(records.size());
  for (const Record& r : records) list.push_back(ToValue(r));
  return list;
}

}  // namespace

platform::Value ToValue(const ArticleDTO& r) {
  return platform::Value::Record("ArticleDTO", {
                                                   {"ID", r.ID},
                                                   {"URL", r.URL},
                                                   {"Title", r.Title},
                                                   {"PublishTime", r.PublishTime},
                                                   {"Text", r.Text},
                                                   {"Image", r.Image},
                                                   {"MetaKeywords", r.MetaKeywords},
                                                   {"MetaDescription", r.MetaDescription},
                                               });
}

platform::Value ToValue(const ArticlePreviewDTO& r) {
  return platform::Value::Record("ArticlePreviewDTO", {
                                                          {"ID", r.ID},
                                                          {"URL", r.URL},
                                                          {"Title", r.Title},
                                                          {"PublishTime", r.PublishTime},
                                                          {"PreviewText", r.PreviewText},
                                                          {"Image", r.Image},
                                                          {"ReadingTime", r.ReadingTime},
                                                      });
}

platform::Value ToValue(const TagDTO& r) {
  return platform::Value::Record("TagDTO", {{"ID", r.ID}, {"URL", r.URL}, {"Tag", r.Tag}});
}

platform::Value ToValue(const MediaDTO& r) {
  return platform::Value::Record("MediaDTO", {
                                                 {"ID", r.ID},
                                                 {"Name", r.Name},
                                                 {"Address", r.Address},
                                                 {"MediaType", r.MediaType},
                                                 {"Width", r.Width},
                                                 {"Height", r.Height},
                                                 {"Size", r.Size},
                                                 {"Markdown", r.Markdown},
                                                 {"HTML", r.HTML},
                                                 {"Variants", ToValue(r.Variants)},
                                                 {"Responsive", r.Responsive},
                                             });
}

platform::Value ToValue(const MediaVariantDTO& r) {
  return platform::Value::Record("MediaVariantDTO",
                                 {{"Address", r.Address}, {"Label", r.Label}, {"Size", r.Size}});
}

platform::Value ToValue(const std::vector<ArticleDTO>& records) { return ListOf(records); }
platform::Value ToValue(const std::vector<ArticlePreviewDTO>& records) { return ListOf(records); }
platform::Value ToValue(const std::vector<TagDTO>& records) { return ListOf(records); }
platform::Value ToValue(const std::vector<MediaDTO>& records) { return ListOf(records); }
platform::Value ToValue(const std::vector<MediaVariantDTO>& records) { return ListOf(records); }

}  // namespace blog::dto
