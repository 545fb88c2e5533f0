/*
 * Turns the view records into the values that templates read. The overloads for single records
 * name each field in a string and hand the list to Value::Record, and the overloads for vectors
 * pass through ListOf, which calls the single-record overload on each element. A picture holds its
 * copies, so its overload calls the one for a vector of copies and nests the result.
 */
#include "internal/dto/values.hpp"

namespace blog::dto {

namespace {

// Which ToValue runs is settled by the record type when the template is instantiated. The elements
// are const, so a list of articles takes the copying overload and leaves the vector as it was. An
// empty vector gives an empty list.
template <class Record>
platform::Value ListOf(const std::vector<Record>& records) {
  platform::Value::List list;
  list.reserve(records.size());
  for (const Record& r : records) list.push_back(ToValue(r));
  return list;
}

}  // namespace

// ArticleDTO(r) is a temporary copy, so the call picks the overload below that takes an rvalue.
// Passing r itself would make this function call itself without end.
platform::Value ToValue(const ArticleDTO& r) { return ToValue(ArticleDTO(r)); }

// Adds the fields one at a time because the elements of a braced initializer list are const and
// could only be copied, not moved. Afterwards the caller's strings hold unspecified text and must
// not be read.
platform::Value ToValue(ArticleDTO&& r) {
  platform::Value::Fields fields;
  // Keep this equal to the number of fields below, so that the vector allocates once.
  fields.reserve(8);
  fields.emplace_back("ID", r.ID);
  fields.emplace_back("URL", std::move(r.URL));
  fields.emplace_back("Title", std::move(r.Title));
  fields.emplace_back("PublishTime", std::move(r.PublishTime));
  fields.emplace_back("Text", std::move(r.Text));
  fields.emplace_back("Image", std::move(r.Image));
  fields.emplace_back("MetaKeywords", std::move(r.MetaKeywords));
  fields.emplace_back("MetaDescription", std::move(r.MetaDescription));
  return platform::Value::Record("ArticleDTO", std::move(fields));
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

// Variants becomes a nested list value. A picture without copies still has the field, holding an
// empty list.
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
