/*
 * Cleans pictures and makes their copies on a worker pool, storing the results through the commit
 * services and the media repository. Clean and ProcessStored wait for the worker to finish, while
 * MakeVariantsSoon only queues its job and leaves failures to the log. ProcessStored takes one
 * picture at a time: one still stored as uploaded is first cleaned and replaced, then the copies
 * are made from the cleaned bytes.
 */
#include "internal/services/pictures/pictures.hpp"

#include <exception>

#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/image/picture.hpp"
#include "internal/platform/image/variants.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/services/pictures/worker_pool.hpp"
#include "internal/services/writes/media.hpp"

namespace blog::pictures {

namespace {

using platform::Error;
using platform::Result;

models::EncodedPicture ToModel(platform::image::Encoded e) {
  return {.MediaType = std::move(e.mediaType),
          .Width = e.width,
          .Height = e.height,
          .Bytes = std::move(e.bytes)};
}

std::vector<models::MediaVariantFile> ToModels(std::int64_t id,
                                               std::vector<platform::image::Variant> variants) {
  std::vector<models::MediaVariantFile> files;
  for (platform::image::Variant& v : variants) {
    const bool cover = v.purpose == platform::image::Variant::Purpose::kCover;
    // Braced members are evaluated in order, so the size and hash are read before the last member
    // moves the bytes out.
    files.push_back(
        {.Variant = {.MediaID = id,
                     .Purpose = std::string(cover ? models::kCoverVariant : models::kWidthVariant),
                     .MediaType = v.picture.mediaType,
                     .Width = v.picture.width,
                     .Height = v.picture.height,
                     .Size = static_cast<std::int64_t>(v.picture.bytes.size()),
                     .Sha256 = platform::digest::Sha256Hex(v.picture.bytes)},
         .Bytes = std::move(v.picture.bytes)});
  }
  return files;
}

class pictureService final : public IPictureService {
 public:
  pictureService(const writes::CommitServices& commit, IMediaRepository& media, unsigned workers)
      : commit_(commit), media_(media), workers_(workers) {}

  Result<models::EncodedPicture> Clean(std::string_view bytes) override {
    // Starts as a failure that the job overwrites. The job can capture these locals by reference
    // because Run returns only after it has ended.
    Result<platform::image::Encoded> cleaned = platform::Fail(Error("not processed"));
    workers_.Run([&] { cleaned = platform::image::Clean(bytes, {}); });
    if (!cleaned) return platform::Fail(cleaned.error());
    return ToModel(std::move(*cleaned));
  }

  void MakeVariantsSoon(std::int64_t id, std::string cleaned) override {
    // The job owns the bytes, since the caller may be gone before it runs. `this` stays valid
    // because the pool, destroyed first, joins its threads while the other members still exist.
    workers_.Post([this, id, cleaned = std::move(cleaned)] {
      // WorkerPool::Work calls a job without a handler of its own, so an exception escaping this
      // one would end the process.
      try {
        if (Error err = MakeVariants(platform::Context{}, id, cleaned)) Report(id, err);
      } catch (const std::exception& e) {
        Report(id, Error(e.what()));
      }
    });
  }

  Result<std::int64_t> ProcessStored(const platform::Context& ctx, std::stop_token stop) override {
    auto pending = media_.GetUnprocessed(ctx);
    if (!pending) return platform::Fail(pending.error());
    std::int64_t done = 0;
    for (models::Media& m : *pending) {
      if (stop.stop_requested()) break;
      Error err;
      // The next picture is queued only after this one ends, so a Clean or MakeVariantsSoon job
      // that arrives meanwhile gets its turn before it. A failed picture is logged and left out of
      // the count, and the pass goes on.
      workers_.Run([&] { err = Process(ctx, m); });
      if (err) {
        Report(m.ID, err);
        continue;
      }
      ++done;
    }
    return done;
  }

 private:
  Error MakeVariants(const platform::Context& ctx, std::int64_t id, std::string_view cleaned) {
    auto variants = platform::image::MakeVariants(cleaned, {});
    if (!variants) return variants.error();
    return writes::StoreMediaVariants(commit_, media_, ctx, id, ToModels(id, std::move(*variants)));
  }

  // On a worker: the picture as stored, cleaned if it was stored as uploaded, and its copies.
  Error Process(const platform::Context& ctx, models::Media& m) {
    auto file = media_.GetFile(ctx, m.ID);
    if (!file) return file.error();
    std::string bytes = std::move(file->Bytes);
    if (m.Stage == models::kStoredAsUploaded) {
      auto cleaned = platform::image::Clean(bytes, {});
      if (!cleaned) return cleaned.error();
      // The record has to describe the cleaned bytes, so its type, size, dimensions, hash and
      // stage all change before both are handed over together. With the stage at kCleaned, a later
      // pass over this picture would skip straight to the copies.
      m.MediaType = cleaned->mediaType;
      m.Size = static_cast<std::int64_t>(cleaned->bytes.size());
      m.Width = cleaned->width;
      m.Height = cleaned->height;
      m.Sha256 = platform::digest::Sha256Hex(cleaned->bytes);
      m.Stage = models::kCleaned;
      bytes = std::move(cleaned->bytes);
      if (Error err = writes::ReplaceStoredMedia(commit_, media_, ctx, m, bytes)) return err;
    }
    return MakeVariants(ctx, m.ID, bytes);
  }

  static void Report(std::int64_t id, const Error& err) {
    platform::log::Print("pictures: the copies of picture " + std::to_string(id) +
                         " were not made: " + err.Text());
  }

  writes::CommitServices commit_;
  IMediaRepository& media_;
  WorkerPool workers_;  // last: its threads end before what they use goes
};

}  // namespace

std::shared_ptr<IPictureService> Init(const writes::CommitServices& commit, IMediaRepository& media,
                                      unsigned workers) {
  return std::make_shared<pictureService>(commit, media, workers);
}

}  // namespace blog::pictures
