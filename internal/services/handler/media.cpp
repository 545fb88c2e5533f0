#include "internal/services/handler/media.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "internal/platform/http/representation.hpp"
#include "internal/platform/media/byte_cache.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/media_segment.hpp"
#include "internal/services/handler/picture_memory.hpp"

namespace blog::handler {

namespace {

namespace http = platform::http;

// Pictures read from the database stay in memory up to this many bytes in all.
constexpr std::size_t kMediaCacheBytes = 64 << 20;
// Pictures alive in memory, the cached ones among them: beyond the cache, answers still being
// sent of pictures that it has let go, and reads under way. A picture read past this is refused
// for now, so that however many clients leave their answers unread, the memory stays put.
constexpr std::size_t kPictureMemoryBytes = kMediaCacheBytes + (64 << 20);
// Set aside for a read until its picture is known: as large as an upload can be (the 4 MiB
// request limit), and the buffers of the read itself.
constexpr std::size_t kReadReserve = 5 << 20;
// A picture's address names its bytes, which never change under it.
constexpr std::string_view kCacheControl = "public, max-age=31536000, immutable";
// Memory comes free as slow clients take their answers in, or at the latest as the unread-answer
// limit ends their connections.
constexpr std::string_view kRetryAfterSeconds = "5";

void RefuseForNow(http::Context& c) {
  http::Response& res = c.Res();
  res.SetStatus(503);
  res.SetHeader("Retry-After", kRetryAfterSeconds);
  res.SetHeader("Content-Type", http::kTextPlain);
  res.SetBody("Too many pictures are being sent, please try again later.\n");
}

}  // namespace

http::Handler MediaFileHandler(std::shared_ptr<const IServiceProvider> sp) {
  auto files = std::make_shared<platform::media::ByteCache<HeldPicture>>(kMediaCacheBytes);
  auto memory = std::make_shared<PictureMemory>(
      PictureMemory::Limits{.bytes = kPictureMemoryBytes, .readReserve = kReadReserve});
  return [sp = std::move(sp), files, memory](http::Context& c) -> platform::Error {
    const std::optional<MediaSegment> segment = ParseMediaSegment(c.Param("file"));
    if (!segment) return NotFound();
    const std::int64_t key = segment->memoryKey;
    ICache& pages = sp->GetCacheService();
    // An admin change (a delete among them) moves the page-cache generation on, so that what
    // was read before it is read again.
    const std::uint64_t generation = pages.Generation();
    if (auto hit = files->Get(key); hit && hit->generation == generation) {
      http::SendRepresentation(c, *hit->representation, kCacheControl);
      return {};
    }
    auto picture = memory->Get(key, generation, [&] {
      IMediaRepository& media = sp->GetMediaRepository();
      return segment->variant ? media.GetVariantFile(c.RequestContext(), *segment->variant)
                              : media.GetFile(c.RequestContext(), segment->id);
    });
    if (!picture) {
      if (picture.error().Is(PictureMemory::Full())) {
        RefuseForNow(c);
        return {};
      }
      return NotFoundIfNoRows(picture.error());
    }
    const std::size_t bytes = picture->representation->Bytes().size();
    files->Put(key, std::make_shared<const HeldPicture>(*picture), bytes);
    http::SendRepresentation(c, *picture->representation, kCacheControl);
    return {};
  };
}

}  // namespace blog::handler
