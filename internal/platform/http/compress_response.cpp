#include "internal/platform/http/compress_response.hpp"

#include "internal/platform/compress/compress.hpp"
#include "internal/platform/http/content_coding.hpp"
#include "internal/platform/http/field_list.hpp"

namespace platform::http {

namespace {

bool NegotiatedAlready(const Response& res) {
  if (res.HeaderList().Has("Content-Encoding") || res.HeaderList().Has("ETag")) return true;
  bool named = false;
  ForEachElement(CombinedField(res.HeaderList(), "Vary"), [&](std::string_view element) {
    if (EqualsIgnoreCase(element, "Accept-Encoding")) named = true;
  });
  return named;
}

}  // namespace

void CompressResponse(const Headers& request, Response& res,
                      std::span<const compress::Encoding> offered) {
  const int status = res.Status();
  if (offered.empty() || status < 200 || status == 204 || status == 304 || res.File() ||
      res.Body().size() < kMinCompressedSize || !IsCompressibleType(res.Header("Content-Type")) ||
      NegotiatedAlready(res)) {
    return;
  }
  const compress::Encoding encoding = ChooseEncoding(request, offered);
  std::string compressed;
  if (encoding != compress::Encoding::kIdentity) {
    compressed = compress::Compress(encoding, res.Body(), compress::Effort::kFast);
  }
  VaryOnAcceptEncoding(res);
  if (encoding == compress::Encoding::kIdentity) return;
  res.SetHeader("Content-Encoding", compress::Name(encoding));
  res.SetBody(std::move(compressed));
}

}  // namespace platform::http
