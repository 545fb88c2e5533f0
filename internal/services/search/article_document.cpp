#include "internal/services/search/article_document.hpp"

#include <set>

#include "internal/platform/words/plain_text.hpp"
#include "internal/services/search/stems.hpp"
#include "internal/services/search/terms.hpp"
#include "internal/services/search/tokens.hpp"

namespace blog::search {

namespace {

// Between two fields, so that a phrase never runs from one into the next.
constexpr std::uint32_t kFieldGap = 100;
// Words shorter than this teach the spelling dictionary nothing worth suggesting.
constexpr std::size_t kMinSpellingBytes = 4;

class Builder {
 public:
  explicit Builder(platform::search_index::Document& doc) : doc_(doc) {}

  // Adds the text's words with positions and, under `fieldPrefix` (none for the text), once
  // more without them.
  void Add(std::string_view text, std::string_view fieldPrefix) {
    for (const Token& t : Tokenize(text)) {
      const std::uint32_t first = position_ + 1;
      for (const std::string& part : t.parts) {
        const std::string stem = terms::Stem(IndexStem(part));
        doc_.AddPosting(stem, ++position_);
        if (!fieldPrefix.empty()) doc_.AddTerm(std::string(fieldPrefix) + stem);
        if (part.size() >= kMinSpellingBytes && spelled_.insert(part).second)
          doc_.AddSpelling(part);
      }
      if (!t.compound.empty()) {
        const std::string compound = terms::Compound(t.compound);
        doc_.AddPosting(compound, first);
        if (!fieldPrefix.empty()) doc_.AddTerm(std::string(fieldPrefix) + compound);
      }
    }
    position_ += kFieldGap;
  }

 private:
  platform::search_index::Document& doc_;
  std::uint32_t position_ = 0;
  std::set<std::string> spelled_;
};

}  // namespace

platform::search_index::Document ArticleDocument(const models::Article& article,
                                                 const std::vector<models::Tag>& tags) {
  platform::search_index::Document doc;
  Builder builder(doc);
  builder.Add(article.Title, terms::kTitle);
  std::string tagIDs;
  for (const models::Tag& tag : tags) {
    builder.Add(tag.Name, terms::kTags);
    doc.AddBooleanTerm(terms::TagID(tag.ID));
    if (!tagIDs.empty()) tagIDs += ',';
    tagIDs += std::to_string(tag.ID);
  }
  if (article.PreviewText) builder.Add(*article.PreviewText, {});
  builder.Add(platform::words::PlainText(article.Text), {});
  doc.SetValue(terms::kTagSlot, std::move(tagIDs));
  doc.SetValue(terms::kPublishedSlot, article.PublishTime);
  doc.SetData(std::to_string(article.ID));
  return doc;
}

}  // namespace blog::search
