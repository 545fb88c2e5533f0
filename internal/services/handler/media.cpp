#include "internal/services/handler/media.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "internal/platform/http/representation.hpp"
#include "internal/platform/media/byte_cache.hpp"
#include "internal/platform/text/integer.hpp"
#include "internal/services/handler/errors.hpp"

namespace blog::handler {

namespace {

namespace http = platform::http;

// Pictures read from the database stay in memory up to this many bytes in all.
constexpr std::size_t kMediaCacheBytes = 64 << 20;
// A picture's address names its bytes, which never change under it.
constexpr std::string_view kCacheControl = "public, max-age=31536000, immutable";

// A picture as read, and the page-cache generation it was read in: an admin change (a delete
// among them) moves the generation on, so what was read before it is read again.
struct CachedFile {
  std::shared_ptr<const http::Representation> representation;
  std::uint64_t generation;
};

// The id that leads the segment "<id>-<name>".
std::optional<std::int64_t> MediaID(std::string_view segment) {
  const std::size_t digits = segment.find_first_not_of("0123456789");
  const std::string_view id = segment.substr(0, digits);
  if (id.empty() || (digits != std::string_view::npos && segment[digits] != '-')) {
    return std::nullopt;
  }
  return platform::text::ParseInt64(id);
}

}  // namespace

http::Handler MediaFileHandler(std::shared_ptr<const IServiceProvider> sp) {
  auto files = std::make_shared<platform::media::ByteCache<CachedFile>>(kMediaCacheBytes);
  return [sp = std::move(sp), files](http::Context& c) -> platform::Error {
    const std::optional<std::int64_t> id = MediaID(c.Param("file"));
    if (!id) return NotFound();
    ICache& pages = sp->GetCacheService();
    if (auto hit = files->Get(*id); hit && hit->generation == pages.Generation()) {
      http::SendRepresentation(c, *hit->representation, kCacheControl);
      return {};
    }
    const std::uint64_t generation = pages.Generation();
    auto file = sp->GetMediaRepository().GetFile(c.RequestContext(), *id);
    if (!file) return NotFoundIfNoRows(file.error());
    const std::size_t bytes = file->Bytes.size();
    auto entry = std::make_shared<const CachedFile>(CachedFile{
        std::make_shared<const http::Representation>(std::move(file->Bytes), file->MediaType,
                                                     "\"" + file->Sha256 + "\"",
                                                     platform::compress::Effort::kFast),
        generation});
    files->Put(*id, entry, bytes);
    http::SendRepresentation(c, *entry->representation, kCacheControl);
    return {};
  };
}

}  // namespace blog::handler
