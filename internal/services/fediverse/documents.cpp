/*
 * Builds the JSON documents that the blog serves or posts, from addresses and records handed in;
 * nothing here reads the database or the network. WebFinger leads a server to the Actor, whose
 * document names the inbox, outbox and followers addresses. ArticleObject gives the object that
 * Activity can wrap for sending, and activities stored as text come back through OutboxPage. Only
 * the outermost document carries "@context", so the functions that nest one object in another
 * erase the inner one.
 */
#include "internal/services/fediverse/documents.hpp"

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/services/handler/addresses.hpp"

namespace blog::fediverse {

namespace {

// The security context defines publicKey for the Actor. Hashtag is not a term of the base
// ActivityStreams context, so it is mapped here for the tags of an article.
Json Context() {
  return Json::array(
      {kActivityStreams, "https://w3id.org/security/v1", {{"Hashtag", "as:Hashtag"}}});
}

// A stored time that cannot be parsed gives an empty string, not an error, so one bad record does
// not stop the document.
std::string Rfc3339(std::string_view stored) {
  auto at = datetime::ParseDateTime(stored);
  return at ? datetime::FormatRfc3339(*at) : std::string();
}

}  // namespace

std::optional<Json> WebFinger(const Addresses& at, std::string_view resource) {
  // An exact comparison, case included: for the user "blog", a request for "acct:Blog@host" finds
  // nothing.
  if (resource != at.Account() && resource != at.actor) return std::nullopt;
  return Json{{"subject", at.Account()},
              {"aliases", Json::array({at.actor})},
              {"links", Json::array({
                            {{"rel", "self"}, {"type", kActivityJson}, {"href", at.actor}},
                            {{"rel", "http://webfinger.net/rel/profile-page"},
                             {"type", "text/html"},
                             {"href", at.site + "/"}},
                        })}};
}

Json NodeInfoLinks(const Addresses& at) {
  return Json{{"links", Json::array({{{"rel", "http://nodeinfo.diaspora.software/ns/schema/2.1"},
                                      {"href", at.site + "/nodeinfo/2.1"}}})}};
}

// The user total is fixed at 1, as the blog has a single actor; only the number of posts varies.
Json NodeInfo(std::int64_t articles) {
  return Json{{"version", "2.1"},
              {"software", {{"name", "blog-server"}, {"version", "1.0.0"}}},
              {"protocols", Json::array({"activitypub"})},
              {"services", {{"inbound", Json::array()}, {"outbound", Json::array()}}},
              {"openRegistrations", false},
              {"usage", {{"users", {{"total", 1}}}, {"localPosts", articles}}},
              {"metadata", Json::object()}};
}

// The publicKey id has to equal the key id that outgoing requests are signed under, because
// receivers look the key up by it. Both come from at.keyID.
Json Actor(const Addresses& at, std::string_view publicPem) {
  return Json{
      {"@context", Context()},
      {"id", at.actor},
      {"type", "Service"},
      {"preferredUsername", at.user},
      {"name", site::kTitle},
      {"summary", "<p>Статьи технического блога " + std::string(site::kTitle) + "</p>"},
      {"url", at.site + "/"},
      {"icon",
       {{"type", "Image"}, {"mediaType", "image/svg+xml"}, {"url", at.site + "/favicon.svg"}}},
      {"inbox", at.inbox},
      {"outbox", at.outbox},
      {"followers", at.followers},
      {"endpoints", {{"sharedInbox", at.inbox}}},
      {"manuallyApprovesFollowers", false},
      {"discoverable", true},
      {"publicKey", {{"id", at.keyID}, {"owner", at.actor}, {"publicKeyPem", publicPem}}}};
}

Json ArticleObject(const Addresses& at, const models::Article& article,
                   const std::vector<models::Tag>& tags) {
  // The address of the page is also the id of the object, so other servers know the article by its
  // slug: another slug means another object to them.
  const std::string id = at.ArticleID(article.URL);
  Json tagList = Json::array();
  for (const models::Tag& tag : tags) {
    tagList.push_back({{"type", "Hashtag"},
                       {"name", "#" + tag.Name},
                       {"href", handler::Absolute(at.site, handler::TagPath(tag.URL))}});
  }
  Json object{{"id", id},
              {"type", "Article"},
              {"attributedTo", at.actor},
              {"name", article.Title},
              {"content", article.Text},
              {"mediaType", "text/html"},
              {"url", id},
              {"published", Rfc3339(article.PublishTime)},
              {"to", Json::array({kPublic})},
              {"cc", Json::array({at.followers})},
              {"tag", std::move(tagList)}};
  // The optional members are left out when empty, rather than sent as null or "".
  if (const std::string summary = models::TextOf(article.PreviewText); !summary.empty()) {
    object["summary"] = summary;
  }
  if (const std::string image = handler::AbsoluteImage(at.site, models::TextOf(article.Image));
      !image.empty()) {
    object["image"] = {{"type", "Image"}, {"url", image}};
    object["attachment"] = Json::array({{{"type", "Image"}, {"url", image}}});
  }
  return object;
}

Json Activity(const Addresses& at, std::string_view type, std::string_view id, Json object) {
  Json activity{{"@context", Context()},
                {"id", id},
                {"type", type},
                {"actor", at.actor},
                {"to", Json::array({kPublic})},
                {"cc", Json::array({at.followers})}};
  // The object may also be a bare id string, on which erase would throw.
  if (object.is_object()) object.erase("@context");
  activity["object"] = std::move(object);
  return activity;
}

Json Tombstone(std::string_view objectID) { return Json{{"id", objectID}, {"type", "Tombstone"}}; }

Json Accept(const Addresses& at, const Json& follow) {
  // The Follow is sent back inside the Accept so that its sender can tell which request was
  // accepted. It must be a JSON object.
  Json object = follow;
  object.erase("@context");
  // Hashing the Follow's id gives a repeated Follow the same Accept id. std::hash promises this
  // only within one run of the program, so the number is not one to store and compare later. A
  // Follow without an id is hashed as the empty string.
  const std::string followID = follow.value("id", std::string());
  return Json{{"@context", kActivityStreams},
              {"id", at.actor + "#accepts/" + std::to_string(std::hash<std::string>{}(followID))},
              {"type", "Accept"},
              {"actor", at.actor},
              {"object", std::move(object)}};
}

// Gives the count alone: the document has no list of who the followers are.
Json FollowersCollection(const Addresses& at, std::int64_t count) {
  return Json{{"@context", kActivityStreams},
              {"id", at.followers},
              {"type", "OrderedCollection"},
              {"totalItems", count}};
}

Json Outbox(const Addresses& at, std::int64_t total) {
  Json outbox{{"@context", kActivityStreams},
              {"id", at.outbox},
              {"type", "OrderedCollection"},
              {"totalItems", total},
              {"first", at.outbox + "?page=1"}};
  // Rounds up: 40 activities make 59 / 20 = 2 pages and 41 make 60 / 20 = 3. With none the result
  // is 0, and "last" is left out.
  const std::int64_t pages = (total + kOutboxPageSize - 1) / kOutboxPageSize;
  if (pages > 0) outbox["last"] = at.outbox + "?page=" + std::to_string(pages);
  return outbox;
}

Json OutboxPage(const Addresses& at, std::int64_t page, std::int64_t total,
                const std::vector<std::string>& activities) {
  Json items = Json::array();
  for (const std::string& text : activities) {
    // With exceptions off, text that does not parse comes back as discarded and is skipped. The
    // page then holds fewer items, while totalItems still counts the lost one.
    Json activity = Json::parse(text, nullptr, false);
    if (activity.is_discarded()) continue;
    activity.erase("@context");
    items.push_back(std::move(activity));
  }
  Json out{{"@context", kActivityStreams},
           {"id", at.outbox + "?page=" + std::to_string(page)},
           {"type", "OrderedCollectionPage"},
           {"partOf", at.outbox},
           {"totalItems", total},
           {"orderedItems", std::move(items)}};
  if (page > 1) out["prev"] = at.outbox + "?page=" + std::to_string(page - 1);
  // With 41 activities, page 2 covers 40 and so has a next page; page 3 reaches 60 and has none.
  if (page * kOutboxPageSize < total) out["next"] = at.outbox + "?page=" + std::to_string(page + 1);
  return out;
}

}  // namespace blog::fediverse
