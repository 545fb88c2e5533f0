#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"
#include "internal/services/fediverse/addresses.hpp"

namespace blog::fediverse {

using Json = nlohmann::json;

// The JSON documents the blog serves and sends. None holds anything but public data.

// The JRD of the account, when `resource` names it ("acct:blog@host" or the actor's address).
std::optional<Json> WebFinger(const Addresses& at, std::string_view resource);
Json NodeInfoLinks(const Addresses& at);
Json NodeInfo(std::int64_t articles);
Json Actor(const Addresses& at, std::string_view publicPem);

// The Article object of an active article: its full HTML, summary, tags as Hashtag, cover
// image as an attachment.
Json ArticleObject(const Addresses& at, const models::Article& article,
                   const std::vector<models::Tag>& tags);
// Create, Update or Delete of `object`, addressed to the public and the followers; `id`
// names the activity.
Json Activity(const Addresses& at, std::string_view type, std::string_view id, Json object);
Json Tombstone(std::string_view objectID);
Json Accept(const Addresses& at, const Json& follow);

Json FollowersCollection(const Addresses& at, std::int64_t count);
inline constexpr std::int64_t kOutboxPageSize = 20;
Json Outbox(const Addresses& at, std::int64_t total);
// Page `page` (from 1) of the outbox: its Create activities as stored.
Json OutboxPage(const Addresses& at, std::int64_t page, std::int64_t total,
                const std::vector<std::string>& activities);

}  // namespace blog::fediverse
