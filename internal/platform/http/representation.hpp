#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "internal/platform/compress/compress.hpp"
#include "internal/platform/http/context.hpp"

namespace platform::http {

// A response body made once and sent many times: its bytes, media type and entity tag, and
// its compressed forms, each made on first demand and then kept for the life of the object.
// Immutable once made, apart from those forms; shared by the threads that send it.
class Representation {
 public:
  // `etag` names the bytes; each compressed form gets a tag of its own from it.
  Representation(std::string bytes, std::string contentType, std::string etag,
                 compress::Effort effort);
  // The bytes stay shared with whoever else holds them, and are sent from there (so their
  // owner learns when the last response that sends them is gone).
  Representation(std::shared_ptr<const std::string> bytes, std::string contentType,
                 std::string etag, compress::Effort effort);
  // The tag is a digest of the bytes.
  static std::shared_ptr<const Representation> Of(std::string bytes, std::string contentType,
                                                  compress::Effort effort);

  Representation(const Representation&) = delete;
  Representation& operator=(const Representation&) = delete;

  const std::string& Bytes() const { return *forms_[0].bytes; }
  const std::string& ContentType() const { return contentType_; }
  // Whether compressed forms are worth offering: a text type of kMinCompressedSize or more.
  bool Compressible() const { return compressible_; }

  const std::string& ETag(compress::Encoding encoding) const;
  // The bytes in that coding. The first caller for a coding compresses (others asking for it
  // meanwhile wait for that one result); later callers get the kept bytes.
  std::shared_ptr<const std::string> Encoded(compress::Encoding encoding) const;
  // The heap bytes of every form made so far, the identity form included, as
  // HeapBlockBytes counts them.
  std::size_t FormBytes() const { return formBytes_.load(std::memory_order_acquire); }

 private:
  struct Form {
    std::string etag;
    mutable std::once_flag made;
    mutable std::shared_ptr<const std::string> bytes;
  };

  std::string contentType_;
  compress::Effort effort_;
  bool compressible_;
  std::array<Form, compress::kEncodingCount> forms_;  // by Encoding; identity first
  mutable std::atomic<std::size_t> formBytes_{0};
};

// Answers a GET or HEAD with the representation: ETag, the given Cache-Control (none when
// empty) and, when the application offers compression and the representation is worth it,
// Vary: Accept-Encoding and the coding the request accepts best. A request whose
// If-None-Match names the tag of what would be sent gets 304 without a body.
void SendRepresentation(Context& c, const Representation& rep, std::string_view cacheControl);

}  // namespace platform::http
