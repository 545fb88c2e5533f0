/*
 * Turns stored articles into the records pages show, and converts the edit form in both
 * directions. Texts of a view go through XmlSafe and its stored time becomes a date in words,
 * while the form conversions leave texts as they are, so that what is edited and saved is what was
 * stored. ConvertArticleModelToDTO is WithShowableText followed by TakeShowableArticleView. A
 * caller that also wants the cleaned model can run the two itself, in that order, because the
 * second step does no cleaning.
 */
#include "internal/mapper/article.hpp"

#include <utility>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/platform/text/xml_safe.hpp"

namespace blog::mapper {

namespace {

using models::OptionalText;
using models::TextOf;
using platform::text::XmlSafe;

void MakeShowable(OptionalText& text) {
  if (text) platform::text::MakeXmlSafe(*text);
}

// The way back from TextOf for form input. Only the length is tested, so "" becomes absent and " "
// stays present.
OptionalText PresentUnlessEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

platform::Result<std::string> DateInWords(const std::string& stored) {
  auto t = datetime::ParseDateTime(stored);
  if (!t) return platform::Fail(t.error());
  return datetime::FormatDateStr(*t);
}

platform::Result<dto::ArticlePreviewDTO> ConvertPreview(const models::ArticlePreview& m) {
  auto date = DateInWords(m.PublishTime);
  if (!date) return platform::Fail(date.error());
  return dto::ArticlePreviewDTO{
      .ID = m.ID,
      .URL = XmlSafe(m.URL),
      .Title = XmlSafe(m.Title),
      .PublishTime = std::move(*date),
      .PreviewText = XmlSafe(TextOf(m.PreviewText)),
      .Image = XmlSafe(TextOf(m.Image)),
      .ReadingTime = {},
  };
}

// Out appears in no parameter, so callers have to name it; In and Convert are deduced.
template <class Out, class In, class Convert>
platform::Result<std::vector<Out>> ConvertAll(const std::vector<In>& in, Convert convert) {
  std::vector<Out> out;
  out.reserve(in.size());
  for (const In& record : in) {
    auto converted = convert(record);
    // Returning here discards `out`: if the third of five rows fails, the two already converted
    // are dropped and the last two are not tried.
    if (!converted) return platform::Fail(converted.error());
    out.push_back(std::move(*converted));
  }
  return out;
}

}  // namespace

platform::Result<dto::ArticleDTO> ConvertArticleModelToDTO(const models::Article& m) {
  // A copy, because the next step takes the body out of the article it is given and `m` is const.
  models::Article shown = WithShowableText(m);
  return TakeShowableArticleView(shown);
}

models::Article WithShowableText(models::Article m) {
  platform::text::MakeXmlSafe(m.URL);
  platform::text::MakeXmlSafe(m.Title);
  platform::text::MakeXmlSafe(m.Text);
  MakeShowable(m.PreviewText);
  MakeShowable(m.Image);
  MakeShowable(m.MetaKeywords);
  MakeShowable(m.MetaDescription);
  return m;
}

platform::Result<dto::ArticleDTO> TakeShowableArticleView(models::Article& m) {
  // Parsed before the body is moved, so that on failure `m` still has its text.
  auto date = DateInWords(m.PublishTime);
  if (!date) return platform::Fail(date.error());
  // std::exchange leaves m.Text empty for certain, where a plain move would leave it unspecified.
  // The other texts are copied and stay readable in `m`.
  return dto::ArticleDTO{
      .ID = m.ID,
      .URL = m.URL,
      .Title = m.Title,
      .PublishTime = std::move(*date),
      .Text = std::exchange(m.Text, {}),
      .Image = TextOf(m.Image),
      .MetaKeywords = TextOf(m.MetaKeywords),
      .MetaDescription = TextOf(m.MetaDescription),
  };
}

platform::Result<std::vector<dto::ArticleDTO>> ConvertArticleModelsToDTO(
    const std::vector<models::Article>& m) {
  return ConvertAll<dto::ArticleDTO>(m, ConvertArticleModelToDTO);
}

platform::Result<std::vector<dto::ArticlePreviewDTO>> ConvertArticlePreviewModelsToDTO(
    const std::vector<models::ArticlePreview>& m) {
  return ConvertAll<dto::ArticlePreviewDTO>(m, ConvertPreview);
}

platform::Result<models::ArticleForm> ConvertArticleModelToForm(
    const models::Article& a, const std::vector<models::Tag>& tags) {
  auto t = datetime::ParseDateTime(a.PublishTime);
  if (!t) return platform::Fail(t.error());

  std::map<std::int64_t, bool> active;
  // A tag listed twice still gives one entry, and an id without an entry is not chosen.
  for (const models::Tag& tag : tags) active[tag.ID] = true;

  // Tags stays empty because it holds posted ids; the stored links travel in ActiveTags.
  return models::ArticleForm{
      .ID = a.ID,
      .Title = a.Title,
      .Image = TextOf(a.Image),
      .URL = a.URL,
      .Text = a.Text,
      .PreviewText = TextOf(a.PreviewText),
      .MetaKeywords = TextOf(a.MetaKeywords),
      .MetaDescription = TextOf(a.MetaDescription),
      .IsActive = a.IsActive,
      .PublishTime = datetime::FormatDateForm(*t),
      .Tags = {},
      .ActiveTags = std::move(active),
  };
}

models::Article ConvertArticleFormToModel(const models::ArticleForm& f) {
  // The model has no field for tags, so the form's tag choice is not in the result.
  return models::Article{
      .ID = f.ID,
      .URL = f.URL,
      .Title = f.Title,
      .PublishTime = f.PublishTime,
      .Text = f.Text,
      .PreviewText = PresentUnlessEmpty(f.PreviewText),
      .IsActive = f.IsActive,
      .Image = PresentUnlessEmpty(f.Image),
      .MetaKeywords = PresentUnlessEmpty(f.MetaKeywords),
      .MetaDescription = PresentUnlessEmpty(f.MetaDescription),
  };
}

}  // namespace blog::mapper
