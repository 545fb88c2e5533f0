/*
 * Imports the posts of a WordPress export as articles, reading the file twice. The first pass
 * collects attachment addresses and the item count, because a post may name an attachment that
 * comes later in the file. The second turns each post it accepts into a Pending and hands it to
 * Batches for writing. Conversion and batches share one Report, and an error in reading, unpacking
 * or writing ends the import.
 */
#include <algorithm>
#include <map>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/old_address/old_address.hpp"
#include "internal/services/importer/batches.hpp"
#include "internal/services/importer/import.hpp"
#include "internal/services/importer/slug.hpp"
#include "internal/services/importer/wordpress_content.hpp"
#include "internal/services/importer/wxr.hpp"

namespace blog::importer {

namespace {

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
    // An empty optional, unlike an error, marks the end of the file.
    if (!*item) return survey;
    ++survey.items;
    // A repeated id keeps the last address.
    if ((*item)->type == "attachment") survey.attachments[(*item)->id] = (*item)->attachmentURL;
  }
}

// A time the database stores as it is: a real day, a real time of it.
bool IsDate(std::string_view date) {
  // The length pins the full form "2024-05-01 12:30:00", 19 characters; the all-zero date is the
  // placeholder WordPress writes where a post has no GMT date yet.
  return date.size() == 19 && date != kNoDate && datetime::ParseDateTime(date).has_value();
}

// The paths the post had: its permalink, the numbered form and the bare slug.
std::vector<std::string> OldPaths(const WxrItem& item) {
  std::vector<std::string> paths;
  for (const std::string& address : {item.link, "/?p=" + item.id, "/" + item.slug}) {
    auto key = old_address::Key(address);
    // Forms that share a key are kept once, and "/" is dropped because it is the home page, not
    // the post.
    if (key && *key != "/" && std::ranges::find(paths, *key) == paths.end()) paths.push_back(*key);
  }
  return paths;
}

std::vector<writes::ImportedTag> Tags(const WxrItem& item, const std::string& named,
                                      Report& report) {
  std::vector<writes::ImportedTag> tags;
  for (const WxrTerm& term : item.terms) {
    // Categories and post tags both become tags; terms of other taxonomies are passed over.
    if (term.domain != "category" && term.domain != "post_tag") continue;
    const Slug slug = ImportedSlug(term.nicename.empty() ? term.name : term.nicename, "tag");
    // A category and a tag that come to the same slug make one tag, named by whichever stands
    // first.
    if (std::ranges::any_of(tags, [&](const auto& t) { return t.url == slug.slug; })) continue;
    writes::ImportedTag tag{
        .url = slug.slug, .name = Fitted(term.name, "тег", named, report), .oldPaths = {}};
    const std::string archive = term.domain == "category" ? "/category/" : "/tag/";
    if (auto key = old_address::Key(archive + term.nicename)) tag.oldPaths.push_back(*key);
    tags.push_back(std::move(tag));
  }
  return tags;
}

// The post as an article on its way in, or nullopt when it is none (with the report told why).
std::optional<Pending> PendingOf(const WxrItem& item, const Survey& survey,
                                 const UploadsFolder* uploads, Report& report) {
  if (item.type == "page") {
    ++report.pages;
    report.lines.push_back("страница " + item.id + " «" + item.title + "» не импортирована");
    return std::nullopt;
  }
  // Attachments, menu entries and the like are left out without a line in the report.
  if (item.type != "post") return std::nullopt;
  // Added before the checks below, so the comments of skipped posts are in the total as well.
  report.comments += item.comments;
  Pending p;
  p.named = "запись " + item.id + " «" + item.title + "»";
  if (item.status == "trash" || item.status == "auto-draft") {
    report.lines.push_back(p.named + ": пропущена (статус " + item.status + ")");
    return std::nullopt;
  }
  models::Article& article = p.article.article;
  // A draft may have no GMT date yet; its local date is used then.
  article.PublishTime = IsDate(item.dateGmt) ? item.dateGmt : item.date;
  if (!IsDate(article.PublishTime)) {
    report.lines.push_back(p.named + ": пропущена (нет даты публикации или такого дня)");
    return std::nullopt;
  }
  p.article.item = "post:" + item.id;
  // A draft may have no slug, so its title serves; post 17 with neither becomes "post-17".
  const Slug slug = ImportedSlug(item.slug.empty() ? item.title : item.slug, "post-" + item.id);
  if (slug.transliterated) p.notes.push_back("адрес «" + slug.slug + "» записан латиницей");
  article.URL = slug.slug;
  article.Title = Fitted(item.title, "заголовок", p.named, report);
  // A post behind a password is read by those who have it: here it would be read by all.
  article.IsActive = item.status == "publish" && item.password.empty();
  // Drafts, pending and scheduled posts come in inactive as well, but without a note of it here.
  if (item.status == "private") p.notes.push_back("личная запись, импортирована неактивной");
  if (!item.password.empty())
    p.notes.push_back("запись защищена паролем, импортирована неактивной");
  if (!item.excerpt.empty()) article.PreviewText = Fitted(item.excerpt, "анонс", p.named, report);
  ConvertedContent content = ConvertWordPressContent(item.content);
  for (const std::string& name : content.unknownShortcodes)
    report.lines.push_back(p.named + ": шорткод [" + name + "] оставлен текстом");
  article.Text = std::move(content.html);
  std::vector<std::string> pictures = AddressesWith(article.Text, kUploads);
  if (!item.thumbnailID.empty()) {
    auto featured = survey.attachments.find(item.thumbnailID);
    if (featured == survey.attachments.end()) {
      report.lines.push_back(p.named + ": нет вложения " + item.thumbnailID +
                             " для картинки записи");
    } else {
      article.Image = featured->second;
      // A featured picture that the text shows too is listed once, so it is not taken twice.
      if (std::ranges::find(pictures, featured->second) == pictures.end())
        pictures.push_back(featured->second);
    }
  }
  TakePictures(pictures, uploads, kUploads, p, report);
  p.article.tags = Tags(item, p.named, report);
  // An inactive article gets no old paths, so none of them leads to a post that readers cannot
  // see.
  if (article.IsActive) p.article.oldPaths = OldPaths(item);
  return p;
}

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
    // The move empties the root_ of the unpacked object, so its destructor leaves the folder in
    // place.
    uploads.emplace(std::move(*unpacked));
  }
  // A reader only goes forward, so the second pass needs a new one.
  auto reader = WxrReader::Open(options.exportFile.string());
  if (!reader) return platform::Fail(reader.error());
  Report report;
  Batches batches(services, ctx, options.actor, report);
  std::int64_t done = 0;
  for (;;) {
    auto item = reader->Next();
    if (!item) return platform::Fail(item.error());
    if (!*item) break;
    // Counts every item, post or not, to match survey->items.
    ++done;
    auto pending = PendingOf(**item, *survey, uploads ? &*uploads : nullptr, report);
    if (pending) {
      // SiteURL is known only once Next has read the file's head, which the call above ensures.
      if (platform::Error err = batches.Add("wordpress " + reader->SiteURL(), std::move(*pending)))
        return platform::Fail(err);
    }
    if (options.progress && done % Batches::kSize == 0) options.progress(done, survey->items);
  }
  // Posts of a last, partly filled batch are still waiting here, and writing them may fail, so
  // this comes before the final progress and the return.
  if (platform::Error err = batches.Flush()) return platform::Fail(err);
  // The loop tells progress only at multiples of kSize: were that 50, a file of 130 items would
  // stop at 100 without this call.
  if (options.progress) options.progress(done, survey->items);
  return report;
}

}  // namespace blog::importer
