/*
 * Builds the "head" page data for the main, tag, article and error pages: title, canonical
 * address, feed links, Open Graph fields, card type and JSON-LD. The main, tag and article
 * builders start from the map that Head fills, then add or overwrite keys, so a later assignment
 * wins. Page number, base address and author name come in as arguments or from IEnv, and nothing
 * is kept between calls. ErrorPageHead bypasses Head and gives a title alone.
 */
#include "internal/services/handler/head.hpp"

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/services/handler/addresses.hpp"

namespace blog::handler {

namespace {

using platform::Value;

constexpr std::string_view kTitleSeparator = " — ";
constexpr std::string_view kMainFeedPath = "/feed.xml";

std::string WithSiteTitle(std::string_view own) {
  return std::string(own) + std::string(kTitleSeparator) + std::string(site::kTitle);
}

// The site title comes first here, the reverse of WithSiteTitle.
std::string FeedTitle(std::string_view what) {
  return std::string(site::kTitle) + std::string(kTitleSeparator) + std::string(what);
}

// Page 3 gives ", страница 3"; page 1 gives nothing, so its title reads like that of an unpaged
// list.
std::string PageSuffix(std::size_t page) {
  return page > 1 ? ", страница " + std::to_string(page) : std::string();
}

// Page 1 has no query, so the canonical address of the first page is the plain one.
std::string PageQuery(std::size_t page) {
  return page > 1 ? "?page=" + std::to_string(page) : std::string();
}

Value Feed(std::string title, std::string href) {
  return Value::Map{{"title", std::move(title)}, {"href", std::move(href)}};
}

// The feed links: without a base address the feeds answer not-found, so none is linked.
Value Feeds(const IEnv& env, Value::List extra = {}) {
  if (env.GetSiteURL().empty()) return Value::List{};
  // The feed of all articles leads, and the page's own feeds follow in the order given. The links
  // stay root-relative, unlike the canonical address.
  Value::List feeds{Feed(FeedTitle("все статьи"), std::string(kMainFeedPath))};
  for (Value& feed : extra) feeds.push_back(std::move(feed));
  return feeds;
}

Value Organization() { return Value::Map{{"@type", "Organization"}, {"name", site::kTitle}}; }

// The fallback changes the type as well as the name: a site title must not be declared a Person.
Value Author(const IEnv& env) {
  if (env.GetSiteAuthor().empty()) return Organization();
  return Value::Map{{"@type", "Person"}, {"name", env.GetSiteAuthor()}};
}

// "website" and "summary" are defaults that ArticlePageHead replaces. The Open Graph title is
// separate because tag and article pages pass the bare name there, without the site title.
Value::Map Head(std::string title, std::string canonical, std::string ogTitle,
                std::string ogDescription) {
  return Value::Map{
      {"title", std::move(title)},
      {"canonical", std::move(canonical)},
      {"ogType", "website"},
      {"ogTitle", std::move(ogTitle)},
      {"ogDescription", std::move(ogDescription)},
      {"twitterCard", "summary"},
  };
}

}  // namespace

std::string SiteAuthor(const IEnv& env) {
  return env.GetSiteAuthor().empty() ? std::string(site::kTitle) : env.GetSiteAuthor();
}

Value MainPageHead(const IEnv& env, std::size_t page) {
  const std::string& base = env.GetSiteURL();
  // Page 2 becomes "Список статей, страница 2" followed by the site title; page 1 carries the site
  // title alone.
  const std::string title =
      page > 1 ? WithSiteTitle("Список статей" + PageSuffix(page)) : std::string(site::kTitle);
  Value::Map head = Head(title, Absolute(base, "/" + PageQuery(page)), title, "список статей");
  head["feeds"] = Feeds(env);
  Value::Map website{{"@context", "https://schema.org"},
                     {"@type", "WebSite"},
                     {"name", site::kTitle},
                     {"inLanguage", "ru"},
                     {"publisher", Organization()}};
  // Without a base address the key is absent rather than present and empty.
  if (!base.empty()) website["url"] = Absolute(base, "/");
  head["jsonLD"] = std::move(website);
  return head;
}

Value TagPageHead(const IEnv& env, const models::Tag& tag, std::size_t page) {
  const std::string path = TagPath(tag.URL);
  const std::string title = WithSiteTitle(tag.Name + PageSuffix(page));
  Value::Map head = Head(title, Absolute(env.GetSiteURL(), path + PageQuery(page)), tag.Name,
                         "статьи с тегом " + tag.Name);
  // The tag's feed is listed after the main one, at the tag's path plus "/feed.xml", with no page
  // number whichever page is shown.
  head["feeds"] = Feeds(env, {Feed(FeedTitle("тег " + tag.Name), path + "/feed.xml")});
  return head;
}

Value ArticlePageHead(const IEnv& env, const models::Article& article,
                      const std::vector<models::Tag>& tags, Value::List comments) {
  const std::string& base = env.GetSiteURL();
  const std::string canonical = Absolute(base, ArticlePath(article.URL));
  // The preview text stands in for a missing meta description. If both are empty, ogDescription
  // stays as an empty string while the JSON-LD drops its description.
  const std::string description = models::TextOf(article.MetaDescription).empty()
                                      ? models::TextOf(article.PreviewText)
                                      : models::TextOf(article.MetaDescription);
  const std::string image = AbsoluteImage(base, models::TextOf(article.Image));
  auto published = datetime::ParseDateTime(article.PublishTime);
  // A publish time that cannot be parsed yields an empty string, which also keeps both dates out
  // of the JSON-LD below.
  const std::string publishedAt = published ? datetime::FormatRfc3339(*published) : "";

  Value::Map head = Head(WithSiteTitle(article.Title), canonical, article.Title, description);
  head["ogType"] = "article";
  head["ogImage"] = image;
  // The large card needs a picture to show; without one the "summary" set by Head remains.
  if (!image.empty()) head["twitterCard"] = "summary_large_image";
  head["published"] = publishedAt;
  Value::List tagNames;
  for (const models::Tag& tag : tags) tagNames.emplace_back(tag.Name);
  head["tags"] = std::move(tagNames);
  head["feeds"] = Feeds(env);

  // Optional properties are added below only when they have a value, so the structured data holds
  // no empty strings for them.
  Value::Map posting{{"@context", "https://schema.org"},
                     {"@type", "BlogPosting"},
                     {"headline", article.Title},
                     {"inLanguage", "ru"},
                     {"author", Author(env)},
                     {"publisher", Organization()}};
  if (!description.empty()) posting["description"] = description;
  if (!publishedAt.empty()) {
    posting["datePublished"] = publishedAt;
    posting["dateModified"] = publishedAt;
  }
  if (!image.empty()) posting["image"] = image;
  if (!models::TextOf(article.MetaKeywords).empty())
    posting["keywords"] = models::TextOf(article.MetaKeywords);
  if (!canonical.empty()) {
    posting["url"] = canonical;
    posting["mainEntityOfPage"] = Value::Map{{"@type", "WebPage"}, {"@id", canonical}};
  }
  if (!comments.empty()) posting["comment"] = std::move(comments);
  head["jsonLD"] = std::move(posting);
  return head;
}

Value ErrorPageHead(std::string_view pageTitle) {
  return Value::Map{{"title", WithSiteTitle(pageTitle)}};
}

}  // namespace blog::handler
