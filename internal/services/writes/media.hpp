#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/services/writes/services.hpp"

namespace blog::writes {

// One uploaded file as the form carried it.
struct Upload {
  std::string clientName;
  std::string_view bytes;
};

// What became of one uploaded file, for the page: stored (new, or the same picture was already
// in the library) with its address, or refused with the reason.
struct UploadOutcome {
  std::string clientName;
  std::string message;
  bool stored = false;
  std::string address;
};

// Checks each file by its content (PNG, JPEG, GIF or WebP, whole and decodable within the
// limits) and writes it again upright, in sRGB and without metadata; then stores the accepted
// ones in one transaction, with a journal row for each new one; a picture that the library
// already holds is not stored again. The outcomes come in the order of the files. Once stored,
// each new picture's copies are made in the background.
platform::Result<std::vector<UploadOutcome>> AddMedia(const MediaServices& services,
                                                      const platform::Context& ctx,
                                                      const Actor& actor,
                                                      const std::vector<Upload>& files);

// Removes the picture and its copies; articles that show it are not looked at.
platform::Error DeleteMedia(const MediaServices& services, const platform::Context& ctx,
                            const Actor& actor, std::int64_t id);

// The processing of stored pictures, which no administrator asked for and so leaves no
// journal row; each empties the page cache, so that pages are built again with the result.
// The picture written again in place of the bytes stored as uploaded (`m` says what it is).
platform::Error ReplaceStoredMedia(const CommitServices& commit, IMediaRepository& media,
                                   const platform::Context& ctx, const models::Media& m,
                                   std::string_view bytes);
// The picture's copies, its processing done.
platform::Error StoreMediaVariants(const CommitServices& commit, IMediaRepository& media,
                                   const platform::Context& ctx, std::int64_t id,
                                   const std::vector<models::MediaVariantFile>& variants);

}  // namespace blog::writes
