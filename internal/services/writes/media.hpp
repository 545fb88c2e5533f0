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

// What became of one uploaded file, for the page: stored (new, or the same bytes were already
// in the library) with its address, or refused with the reason.
struct UploadOutcome {
  std::string clientName;
  std::string message;
  bool stored = false;
  std::string address;
};

// Checks each file by its content (PNG, JPEG, GIF or WebP, whole), then stores the accepted
// ones in one transaction, with a journal row for each new one; bytes that the library already
// holds are not stored again. The
// outcomes come in the order of the files.
platform::Result<std::vector<UploadOutcome>> AddMedia(const MediaServices& services,
                                                      const platform::Context& ctx,
                                                      const Actor& actor,
                                                      const std::vector<Upload>& files);

// Removes the picture; articles that show it are not looked at.
platform::Error DeleteMedia(const MediaServices& services, const platform::Context& ctx,
                            const Actor& actor, std::int64_t id);

}  // namespace blog::writes
