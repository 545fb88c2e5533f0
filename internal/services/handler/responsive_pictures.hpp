#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/interfaces/media.hpp"

namespace blog::handler {

// The widths the article column takes: the whole screen less the page's margins on a narrow
// one, 46rem at most.
inline constexpr std::string_view kArticleColumnSizes =
    "(max-width: 49rem) calc(100vw - 2.5rem), 46rem";

// `img` inside a <picture> with a source of each type that the picture has copies in (every
// width, `sizes` fitted to the article column); `img` alone when it has none yet.
std::string InPicture(const models::Media& media, const std::vector<models::MediaVariant>& variants,
                      std::string img);

// The crop that link previews show, with its size.
struct CoverCrop {
  std::string address;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// What an article page shows of the media library's pictures, found while its page data is
// built.
struct ArticlePictures {
  // The text with every <img> that shows an upload given its stored width and height and made a
  // <picture> with AVIF and WebP sources, when its copies exist. Every image gets
  // loading="lazy" and decoding="async", but the first one of the page, which gets
  // fetchpriority="high" instead; attributes the author wrote are kept. An <img> with a srcset
  // of its own, or inside a <picture>, is left as written.
  std::string text;
  // The cover as the article page shows it when it is an upload, with its stored size and as a
  // <picture> once its copies exist; empty otherwise.
  std::string cover;
  // The cover's crop for link previews, once made.
  std::optional<CoverCrop> crop;
};

// `text` is the article's HTML, `cover` the address of its image (empty without one).
platform::Result<ArticlePictures> ArticlePicturesOf(IMediaRepository& media,
                                                    const platform::Context& ctx, std::string text,
                                                    std::string_view cover);

}  // namespace blog::handler
