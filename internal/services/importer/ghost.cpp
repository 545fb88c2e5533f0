/*
 * Reads a Ghost export whole, then turns its posts one by one into articles for Batches to write.
 * ImportGhost checks the document with DataOf, unpacks the pictures and gathers the tags by post
 * before the first write, so a refused file or archive leaves the blog untouched. PendingOf then
 * builds each article, or returns nothing for a page or an undated post and puts the reason in the
 * report. A failed batch ends the import, and the batches written before it stay.
 */
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/old_address/old_address.hpp"
#include "internal/services/importer/batches.hpp"
#include "internal/services/importer/ghost_content.hpp"
#include "internal/services/importer/import.hpp"
#include "internal/services/importer/slug.hpp"

namespace blog::importer {

namespace {

using nlohmann::json;

// Looked for anywhere in an address, so what stands before it (a host, or nothing) does not
// matter.
constexpr std::string_view kImages = "/content/images/";
constexpr int kNewestVersion = 5;

// A missing key, a null or a number gives "", and so does a value that is no object, as find on it
// returns end.
std::string Text(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "2019-05-12T07:00:00.000Z" as the database takes it; "" for anything else.
std::string DateOf(const std::string& iso) {
  // Needs the 19 characters of date and time with the T between them; the example above becomes
  // "2019-05-12 07:00:00". The fraction and the zone are dropped with no shift of the time.
  if (iso.size() < 19 || iso[10] != 'T') return {};
  std::string date = iso.substr(0, 19);
  date[10] = ' ';
  if (!datetime::ParseDateTime(date)) return {};
  return date;
}

// The export's data, whichever of its two shapes it has ({"db": [{meta, data}]} since
// version 1, {meta, data} before), once its version is one this import knows.
platform::Result<json> DataOf(const json& doc) {
  const json* db = &doc;
  if (doc.is_object() && doc.contains("db") && doc["db"].is_array() && !doc["db"].empty())
    db = &doc["db"][0];
  if (!db->is_object() || !db->contains("meta") || !db->contains("data") ||
      !(*db)["data"].is_object())
    return platform::Fail(platform::Error("not a Ghost export: no meta and data"));
  const std::string version = Text((*db)["meta"], "version");
  int major = 0;
  // Reads the leading digits: "5.12.0" gives 5 and "v5.0" gives 0. Stopping above 100 keeps a long
  // row of digits from overflowing the int.
  for (char c : version) {
    if (c < '0' || c > '9') break;
    major = major * 10 + (c - '0');
    if (major > 100) break;
  }
  // A version such as "003" reads as 3 and is refused only for want of a dot.
  if (major < 1 || major > kNewestVersion || version.find('.') == std::string::npos)
    return platform::Fail(platform::Error("a Ghost export of an unknown version: \"" + version +
                                          "\" (known: 1.x to 5.x)"));
  return (*db)["data"];
}

// The tags of every post, by the post's id.
std::map<std::string, std::vector<writes::ImportedTag>> TagsByPost(const json& data,
                                                                   Report& report) {
  std::map<std::string, writes::ImportedTag> tags;
  for (const json& tag : data.value("tags", json::array())) {
    if (!tag.is_object()) continue;
    const std::string name = Fitted(Text(tag, "name"), "тег", "тег " + Text(tag, "slug"), report);
    const Slug slug = ImportedSlug(Text(tag, "slug").empty() ? name : Text(tag, "slug"), "tag");
    writes::ImportedTag imported{.url = slug.slug, .name = name, .oldPaths = {}};
    if (auto key = old_address::Key("/tag/" + Text(tag, "slug"))) imported.oldPaths.push_back(*key);
    tags[Text(tag, "id")] = std::move(imported);
  }
  std::map<std::string, std::vector<writes::ImportedTag>> byPost;
  for (const json& link : data.value("posts_tags", json::array())) {
    if (!link.is_object()) continue;
    const auto tag = tags.find(Text(link, "tag_id"));
    if (tag == tags.end()) continue;
    auto& list = byPost[Text(link, "post_id")];
    // Two tags whose slugs came out the same count as one for a post.
    if (std::ranges::none_of(list, [&](const auto& t) { return t.url == tag->second.url; }))
      list.push_back(tag->second);
  }
  return byPost;
}

// The post's HTML: its own, or rendered from the editor's document, which the report says.
std::string HTMLOf(const json& post, Pending& p) {
  if (std::string html = Text(post, "html"); !html.empty()) return html;
  for (const char* editor : {"lexical", "mobiledoc"}) {
    const std::string source = Text(post, editor);
    if (source.empty()) continue;
    const json document = json::parse(source, nullptr, false);
    // An unreadable document is passed over, so a post with a broken lexical field can still be
    // taken from its mobiledoc one.
    if (document.is_discarded()) continue;
    p.notes.push_back(std::string("нет HTML, текст собран из ") + editor);
    // The string_view makes this a comparison of characters; two bare pointers would be compared
    // as addresses.
    return editor == std::string_view("lexical") ? LexicalHTML(document) : MobiledocHTML(document);
  }
  p.notes.push_back("нет ни HTML, ни документа редактора: текст пуст");
  return {};
}

std::optional<Pending> PendingOf(const json& post, const UploadsFolder* images,
                                 std::map<std::string, std::vector<writes::ImportedTag>>& tags,
                                 Report& report) {
  const std::string id = Text(post, "id");
  const std::string title = Text(post, "title");
  const bool page = Text(post, "type") == "page" || post.value("page", false) == true;
  if (page) {
    ++report.pages;
    report.lines.push_back("страница " + id + " «" + title + "» не импортирована");
    return std::nullopt;
  }
  Pending p;
  p.named = "запись " + id + " «" + title + "»";
  models::Article& article = p.article.article;
  const std::string status = Text(post, "status");
  article.PublishTime = DateOf(Text(post, "published_at"));
  // A draft may have no published_at, so the creation date stands in; it does so too when the
  // first date is malformed.
  if (article.PublishTime.empty()) article.PublishTime = DateOf(Text(post, "created_at"));
  if (article.PublishTime.empty()) {
    // Goes straight into the report: notes are printed only for an article that gets written, and
    // this one is not.
    report.lines.push_back(p.named + ": пропущена (нет даты публикации или такого дня)");
    return std::nullopt;
  }
  p.article.item = "post:" + id;
  const Slug slug =
      ImportedSlug(Text(post, "slug").empty() ? title : Text(post, "slug"), "post-" + id);
  if (slug.transliterated) p.notes.push_back("адрес «" + slug.slug + "» записан латиницей");
  article.URL = slug.slug;
  article.Title = Fitted(title, "заголовок", p.named, report);
  article.IsActive = status == "published";
  if (const std::string excerpt = Text(post, "custom_excerpt"); !excerpt.empty())
    article.PreviewText = Fitted(excerpt, "анонс", p.named, report);
  article.Text = HTMLOf(post, p);
  std::vector<std::string> pictures = AddressesWith(article.Text, kImages);
  if (const std::string feature = Text(post, "feature_image"); !feature.empty()) {
    article.Image = feature;
    if (feature.find(kImages) != std::string::npos &&
        std::ranges::find(pictures, feature) == pictures.end())
      pictures.push_back(feature);
  }
  // Comes after article.Image is set, because it may clear that field when the address is too long
  // and no picture was taken for it.
  TakePictures(pictures, images, kImages, p, report);
  // The subscript needs a map it can change: a post without tags gets an empty list.
  p.article.tags = tags[id];
  if (article.IsActive) {
    // Made from the export's own slug, not from slug.slug, which may be a transliteration.
    if (auto key = old_address::Key("/" + Text(post, "slug"))) p.article.oldPaths.push_back(*key);
  }
  return p;
}

}  // namespace

platform::Result<Report> ImportGhost(const writes::ImportServices& services,
                                     const platform::Context& ctx, const ImportOptions& options) {
  std::ifstream in(options.exportFile, std::ios::binary);
  if (!in) return platform::Fail(platform::Error("cannot open " + options.exportFile.string()));
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded())
    return platform::Fail(platform::Error("not a Ghost export: no JSON document, or a cut one"));
  auto data = DataOf(doc);
  if (!data) return platform::Fail(data.error());
  std::optional<UploadsFolder> images;
  if (options.pictures) {
    auto unpacked = UploadsFolder::Unpack(*options.pictures);
    if (!unpacked) return platform::Fail(unpacked.error());
    images.emplace(std::move(*unpacked));
  }
  Report report;
  auto tags = TagsByPost(*data, report);
  Batches batches(services, ctx, options.actor, report);
  const json posts = data->value("posts", json::array());
  std::int64_t done = 0;
  for (const json& post : posts) {
    // Counted before the skip, so that done reaches the total even when some items are no objects.
    ++done;
    if (!post.is_object()) continue;
    auto pending = PendingOf(post, images ? &*images : nullptr, tags, report);
    if (pending) {
      if (platform::Error err = batches.Add("ghost", std::move(*pending)))
        return platform::Fail(err);
    }
    // Follows items read, not articles written: 250 posts report 100 and 200 here and 250 at the
    // end.
    if (options.progress && done % Batches::kSize == 0)
      options.progress(done, static_cast<std::int64_t>(posts.size()));
  }
  // Writes the remainder, such as the last 50 of 250 articles; the report is complete only after
  // it.
  if (platform::Error err = batches.Flush()) return platform::Fail(err);
  if (options.progress) options.progress(done, static_cast<std::int64_t>(posts.size()));
  return report;
}

}  // namespace blog::importer
