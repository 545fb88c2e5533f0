/*
 * Decides whether a finished response may be compressed for this client, and if so replaces its
 * body and names the coding; otherwise the response stays as it was, apart from a possible Vary.
 */
#include "internal/platform/http/compress_response.hpp"

#include "internal/platform/compress/compress.hpp"
#include "internal/platform/http/content_coding.hpp"

namespace platform::http {

void CompressResponse(const Headers& request, Response& res,
                      std::span<const compress::Encoding> offered) {
  const int status = res.Status();
  if (offered.empty() || status < 200 || status == 204 || status == 304 || res.File() ||
      res.Body().size() < kMinCompressedSize || !IsCompressibleType(res.Header("Content-Type")) ||
      res.HeaderList().Has("Content-Encoding") || res.HeaderList().Has("ETag") ||
      VariesOnAcceptEncoding(res)) {
    return;
  }
  const compress::Encoding encoding = ChooseEncoding(request, offered);
  std::string compressed;
  if (encoding != compress::Encoding::kIdentity) {
    compressed = compress::Compress(encoding, res.Body(), compress::Effort::kFast);
  }
  // Set even when the body stays uncompressed: another Accept-Encoding could have produced other
  // bytes, and a shared cache must not mix them up.
  VaryOnAcceptEncoding(res);
  if (encoding == compress::Encoding::kIdentity) return;
  res.SetHeader("Content-Encoding", compress::Name(encoding));
  res.SetBody(std::move(compressed));
}

}  // namespace platform::http
