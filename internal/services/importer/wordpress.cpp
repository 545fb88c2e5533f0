#include <algorithm>
#include <map>

#include "internal/helpers/old_address/old_address.hpp"
#include "internal/helpers/translit/translit.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/media/image.hpp"
#include "internal/platform/media/safe_name.hpp"
#include "internal/platform/text/utf8.hpp"
#include "internal/services/importer/import.hpp"
#include "internal/services/importer/slug.hpp"
#include "internal/services/importer/uploads.hpp"
#include "internal/services/importer/wordpress_content.hpp"
#include "internal/services/importer/wxr.hpp"

namespace blog::importer {

namespace {

constexpr std::size_t kBatch = 100;
constexpr std::size_t kLongestField = 255;
constexpr std::string_view kNoDate = "0000-00-00 00:00:00";
constexpr std::string_view kUploads = "/wp-content/uploads/";

// What the first reading of the file learns: the attachments' addresses by their ids and how
// many items there are.
struct Survey {
  std::map<std::string, std::string> attachments;
  std::int64_t items = 0;
};

platform::Result<Survey> SurveyExport(const std::filesystem::path& file) {
  auto reader = WxrReader::Open(file.string());
  if (!reader) return platform::Fail(reader.error());
  Survey survey;
  for (;;) {
    auto item = reader->Next();
    if (!item) return platform::Fail(item.error());
    if (!*item) return survey;
    ++survey.items;
    if ((*item)->type == "attachment") survey.attachments[(*item)->id] = (*item)->attachmentURL;
  }
}

std::string Named(const WxrItem& item) { return "запись " + item.id + " «" + item.title + "»"; }

// The text cut to the column's 255 characters, with a line in the report when it was longer.
std::string Fitted(std::string text, std::string_view what, const WxrItem& item, Report& report) {
  if (platform::text::CountCharacters(text) <= kLongestField) return text;
  std::string cut;
  std::size_t count = 0;
  for (std::string_view rest = text; !rest.empty() && count < kLongestField; ++count) {
    const auto cp = platform::text::DecodeFirst(rest);
    cut.append(rest.substr(0, cp.size));
    rest.remove_prefix(cp.size);
  }
  report.lines.push_back(Named(item) + ": " + std::string(what) + " обрезан до 255 символов");
  return cut;
}

bool IsDate(std::string_view date) { return date.size() == 19 && date != kNoDate; }

class Importer {
 public:
  Importer(const writes::ImportServices& services, const platform::Context& ctx,
           const ImportOptions& options, Survey survey, std::optional<UploadsFolder> uploads)
      : services_(services),
        ctx_(ctx),
        options_(options),
        survey_(std::move(survey)),
        uploads_(std::move(uploads)) {}

  platform::Result<Report> Run() {
    auto reader = WxrReader::Open(options_.exportFile.string());
    if (!reader) return platform::Fail(reader.error());
    std::int64_t done = 0;
    for (;;) {
      auto item = reader->Next();
      if (!item) return platform::Fail(item.error());
      if (!*item) break;
      source_ = "wordpress " + reader->SiteURL();
      ++done;
      Take(**item);
      if (batch_.size() >= kBatch) {
        if (platform::Error err = Flush()) return platform::Fail(err);
        if (options_.progress) options_.progress(done, survey_.items);
      }
    }
    if (platform::Error err = Flush()) return platform::Fail(err);
    if (options_.progress) options_.progress(done, survey_.items);
    return report_;
  }

 private:
  void Take(const WxrItem& item) {
    if (item.type == "page") {
      ++report_.pages;
      report_.lines.push_back("страница " + item.id + " «" + item.title + "» не импортирована");
      return;
    }
    if (item.type != "post") return;
    report_.comments += item.comments;
    if (item.status == "trash" || item.status == "auto-draft") {
      report_.lines.push_back(Named(item) + ": пропущена (статус " + item.status + ")");
      return;
    }
    writes::ImportedArticle article;
    article.item = "post:" + item.id;
    const Slug slug = ImportedSlug(item.slug.empty() ? item.title : item.slug, "post-" + item.id);
    if (slug.transliterated)
      notes_[article.item].push_back("адрес «" + slug.slug + "» записан латиницей");
    article.article.URL = slug.slug;
    article.article.Title = Fitted(item.title, "заголовок", item, report_);
    article.article.PublishTime = IsDate(item.dateGmt) ? item.dateGmt : item.date;
    if (!IsDate(article.article.PublishTime)) {
      report_.lines.push_back(Named(item) + ": пропущена (нет даты публикации)");
      return;
    }
    article.article.IsActive = item.status == "publish";
    if (item.status == "private")
      notes_[article.item].push_back("личная запись, импортирована неактивной");
    if (!item.excerpt.empty())
      article.article.PreviewText = Fitted(item.excerpt, "анонс", item, report_);
    ConvertedContent content = ConvertWordPressContent(item.content);
    for (const std::string& name : content.unknownShortcodes)
      report_.lines.push_back(Named(item) + ": шорткод [" + name + "] оставлен текстом");
    article.article.Text = std::move(content.html);
    Pictures(item, article);
    Terms(item, article);
    if (article.article.IsActive) {
      for (std::string address : {item.link, "/?p=" + item.id, "/" + item.slug}) {
        if (auto key = old_address::Key(address);
            key && *key != "/" &&
            std::ranges::find(article.oldPaths, *key) == article.oldPaths.end())
          article.oldPaths.push_back(*key);
      }
    }
    names_[article.item] = Named(item);
    wanted_[article.item] = slug.slug;
    batch_.push_back(std::move(article));
  }

  void Pictures(const WxrItem& item, writes::ImportedArticle& article) {
    std::vector<std::string> addresses = UploadAddresses(article.article.Text);
    if (!item.thumbnailID.empty()) {
      auto featured = survey_.attachments.find(item.thumbnailID);
      if (featured == survey_.attachments.end()) {
        report_.lines.push_back(Named(item) + ": нет вложения " + item.thumbnailID +
                                " для картинки записи");
      } else {
        article.article.Image = featured->second;
        if (std::ranges::find(addresses, featured->second) == addresses.end())
          addresses.push_back(featured->second);
      }
    }
    for (const std::string& address : addresses) {
      auto bytes = uploads_ ? uploads_->Read(address, kUploads) : std::nullopt;
      if (!bytes) {
        report_.lines.push_back(Named(item) +
                                ": ссылка на картинку оставлена как есть: " + address);
        continue;
      }
      const auto image = platform::media::SniffImage(*bytes);
      if (!image) {
        report_.lines.push_back(Named(item) + ": не картинка PNG, JPEG, GIF или WebP: " + address);
        continue;
      }
      const std::string file = address.substr(address.find_last_of('/') + 1);
      std::string name = platform::media::SafeName(translit::ToLatin(file));
      if (name.empty()) name = "image";
      article.pictures.push_back({.address = address,
                                  .media = {.ID = 0,
                                            .Name = std::move(name),
                                            .MediaType = std::string(image->mediaType),
                                            .Size = static_cast<std::int64_t>(bytes->size()),
                                            .Width = image->width,
                                            .Height = image->height,
                                            .Sha256 = platform::digest::Sha256Hex(*bytes)},
                                  .bytes = std::move(*bytes)});
    }
    // An address the column cannot hold is kept only when the library's short one replaces it.
    const auto& image = article.article.Image;
    if (image && platform::text::CountCharacters(*image) > kLongestField &&
        std::ranges::none_of(article.pictures, [&](const auto& p) { return p.address == *image; }))
      article.article.Image.reset();
  }

  void Terms(const WxrItem& item, writes::ImportedArticle& article) {
    for (const WxrTerm& term : item.terms) {
      if (term.domain != "category" && term.domain != "post_tag") continue;
      const Slug slug = ImportedSlug(term.nicename.empty() ? term.name : term.nicename, "tag");
      if (std::ranges::any_of(article.tags, [&](const auto& t) { return t.url == slug.slug; }))
        continue;
      writes::ImportedTag tag{
          .url = slug.slug, .name = Fitted(term.name, "тег", item, report_), .oldPaths = {}};
      const std::string archive = term.domain == "category" ? "/category/" : "/tag/";
      if (auto key = old_address::Key(archive + term.nicename)) tag.oldPaths.push_back(*key);
      article.tags.push_back(std::move(tag));
    }
  }

  platform::Error Flush() {
    if (batch_.empty()) return {};
    auto outcomes = writes::ImportArticles(services_, ctx_, options_.actor, source_, batch_);
    if (!outcomes) return outcomes.error();
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      const writes::ImportedOutcome& outcome = (*outcomes)[i];
      const std::string& item = batch_[i].item;
      if (!outcome.added) {
        ++report_.alreadyImported;
        continue;
      }
      ++report_.articles;
      report_.tags += outcome.tagsAdded;
      report_.media += outcome.mediaAdded;
      report_.redirects += outcome.redirectsAdded;
      for (const std::string& note : notes_[item])
        report_.lines.push_back(names_[item] + ": " + note);
      if (outcome.url != wanted_[item])
        report_.lines.push_back(names_[item] + ": адрес «" + wanted_[item] +
                                "» занят, записана как «" + outcome.url + "»");
    }
    batch_.clear();
    notes_.clear();
    names_.clear();
    wanted_.clear();
    return {};
  }

  const writes::ImportServices& services_;
  const platform::Context& ctx_;
  const ImportOptions& options_;
  Survey survey_;
  std::optional<UploadsFolder> uploads_;
  std::string source_;
  Report report_;
  std::vector<writes::ImportedArticle> batch_;
  std::map<std::string, std::vector<std::string>> notes_;  // shown once written
  std::map<std::string, std::string> names_;
  std::map<std::string, std::string> wanted_;
};

}  // namespace

platform::Result<Report> ImportWordPress(const writes::ImportServices& services,
                                         const platform::Context& ctx,
                                         const ImportOptions& options) {
  auto survey = SurveyExport(options.exportFile);
  if (!survey) return platform::Fail(survey.error());
  std::optional<UploadsFolder> uploads;
  if (options.pictures) {
    auto unpacked = UploadsFolder::Unpack(*options.pictures);
    if (!unpacked) return platform::Fail(unpacked.error());
    uploads.emplace(std::move(*unpacked));
  }
  Importer importer(services, ctx, options, std::move(*survey), std::move(uploads));
  return importer.Run();
}

}  // namespace blog::importer
