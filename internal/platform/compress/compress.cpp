/*
 * Compresses a whole buffer in one call, with zlib or Brotli as the Encoding asks. Both coders
 * work alike: allocate the library's worst-case output size, compress straight into the string,
 * then cut it to the length written. Failure in either is thrown as std::bad_alloc.
 */
#include "internal/platform/compress/compress.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <memory>
#include <new>

namespace platform::compress {

namespace {

constexpr int kGzipWindow = 15 + 16;  // the largest window, with the gzip wrapper
constexpr int kGzipMemLevel = 8;

std::string Gzip(std::string_view bytes, Effort effort) {
  z_stream stream{};
  const int level = effort == Effort::kSmallest ? Z_BEST_COMPRESSION : Z_DEFAULT_COMPRESSION;
  if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindow, kGzipMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::bad_alloc();
  }
  // Owns the stream only once deflateInit2 has succeeded; from here deflateEnd runs on return and
  // on every throw, including a failed allocation of the output.
  std::unique_ptr<z_stream, int (*)(z_stream*)> owned(&stream, deflateEnd);
  // The bound depends on the window and level, so it is asked for after deflateInit2 has set them.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The bound holds the whole output, so one call finishes the stream.
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
  out.resize(stream.total_out);
  return out;
}

std::string Brotli(std::string_view bytes, Effort effort) {
  const int quality = effort == Effort::kSmallest ? BROTLI_MAX_QUALITY : 5;
  // Goes in as the capacity of the output and is overwritten with the length written, which the
  // resize below relies on.
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::bad_alloc();
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string Compress(Encoding encoding, std::string_view bytes, Effort effort) {
  switch (encoding) {
    case Encoding::kGzip:
      return Gzip(bytes, effort);
    case Encoding::kBrotli:
      return Brotli(bytes, effort);
    case Encoding::kIdentity:
      break;
  }
  return std::string(bytes);
}

}  // namespace platform::compress
