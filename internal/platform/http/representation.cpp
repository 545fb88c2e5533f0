/*
 * Builds a response body once and serves it in whichever coding a request accepts. Construction
 * fixes the type, the tags of all codings and the identity bytes; compressed bytes wait for the
 * first Encoded call. SendRepresentation picks the coding, then compares that coding's tag, and
 * asks for the bytes only if the client lacks them.
 */
#include "internal/platform/http/representation.hpp"

#include "internal/platform/http/content_coding.hpp"
#include "internal/platform/http/entity_tag.hpp"
#include "internal/platform/value/bytes.hpp"

namespace platform::http {

namespace {
constexpr std::size_t Index(compress::Encoding encoding) {
  return static_cast<std::size_t>(encoding);
}
}  // namespace

Representation::Representation(std::string bytes, std::string contentType, std::string etag,
                               compress::Effort effort)
    : Representation(std::make_shared<const std::string>(std::move(bytes)), std::move(contentType),
                     std::move(etag), effort) {}

// The pointer must not be null, since its size is read here. contentType_ is declared before
// compressible_, so the type test sees the member already filled, not the moved-from parameter.
Representation::Representation(std::shared_ptr<const std::string> bytes, std::string contentType,
                               std::string etag, compress::Effort effort)
    : contentType_(std::move(contentType)),
      effort_(effort),
      compressible_(bytes->size() >= kMinCompressedSize && IsCompressibleType(contentType_)) {
  for (std::size_t i = 0; i < forms_.size(); ++i) {
    forms_[i].etag = EncodedEntityTag(etag, static_cast<compress::Encoding>(i));
  }
  forms_[Index(compress::Encoding::kIdentity)].bytes = std::move(bytes);
  // Bytes() reads the identity form, so this must follow the move above. The added 1 counts the
  // string's terminating null.
  formBytes_.store(HeapBlockBytes(Bytes().capacity() + 1), std::memory_order_release);
}

std::shared_ptr<const Representation> Representation::Of(std::string bytes, std::string contentType,
                                                         compress::Effort effort) {
  // Taken before the bytes are moved away below.
  std::string etag = EntityTagOf(bytes);
  return std::make_shared<const Representation>(std::move(bytes), std::move(contentType),
                                                std::move(etag), effort);
}

const std::string& Representation::ETag(compress::Encoding encoding) const {
  return forms_[Index(encoding)].etag;
}

std::shared_ptr<const std::string> Representation::Encoded(compress::Encoding encoding) const {
  const Form& form = forms_[Index(encoding)];
  if (encoding != compress::Encoding::kIdentity) {
    // If compression throws, the flag stays unset and the next caller tries again.
    std::call_once(form.made, [&] {
      form.bytes =
          std::make_shared<const std::string>(compress::Compress(encoding, Bytes(), effort_));
      formBytes_.fetch_add(HeapBlockBytes(form.bytes->capacity() + 1), std::memory_order_acq_rel);
    });
  }
  return form.bytes;
}

void SendRepresentation(Context& c, const Representation& rep, std::string_view cacheControl) {
  Response& res = c.Res();
  compress::Encoding encoding = compress::Encoding::kIdentity;
  if (rep.Compressible() && !c.Compression().empty()) {
    // Set even when identity is then chosen, and before the 304 return, so caches learn of the
    // variation either way.
    VaryOnAcceptEncoding(res);
    encoding = ChooseEncoding(c.RequestHeaders(), c.Compression());
  }
  const std::string& etag = rep.ETag(encoding);
  res.SetHeader("ETag", etag);
  if (!cacheControl.empty()) res.SetHeader("Cache-Control", cacheControl);
  // A match returns before Encoded, so it never causes a compression.
  if ((c.Method() == "GET" || c.Method() == "HEAD") && IfNoneMatchNames(c.RequestHeaders(), etag)) {
    res.SetStatus(304);
    res.SetBody({});
    res.EraseHeader("Content-Type");
    return;
  }
  res.SetHeader("Content-Type", rep.ContentType());
  if (encoding != compress::Encoding::kIdentity) {
    res.SetHeader("Content-Encoding", compress::Name(encoding));
  }
  res.SetSharedBody(rep.Encoded(encoding));
}

}  // namespace platform::http
