/*
 * Gives the images in an article's HTML their stored sizes, loading hints and AVIF or WebP
 * sources, and builds the cover's element and its preview crop. ArticlePicturesOf parses the text,
 * gathers the images with the upload ids they name, reads all those uploads in one batch, then
 * goes over the same images again and queues a replacement for each start tag. Only the source
 * ranges of those tags are replaced. A repository failure fails the whole call, while an image
 * that matches no upload still gets its loading hints.
 */
#include "internal/services/handler/responsive_pictures.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "internal/mapper/media.hpp"
#include "internal/platform/html/escape.hpp"
#include "internal/platform/html/fragment.hpp"
#include "internal/services/handler/media_segment.hpp"

namespace blog::handler {

namespace {

namespace html = platform::html;

constexpr std::string_view kMediaPrefix = "/media/";
// Sources in the order browsers should pick them: the smallest files first.
constexpr std::string_view kSourceTypes[] = {"image/avif", "image/webp"};

struct Upload {
  models::Media media;
  std::vector<models::MediaVariant> variants;
};
using Uploads = std::map<std::int64_t, Upload>;

// The picture an address shows when it is one of the library's, by its own address.
std::optional<std::int64_t> UploadID(std::string_view src) {
  if (!src.starts_with(kMediaPrefix)) return std::nullopt;
  auto segment = ParseMediaSegment(src.substr(kMediaPrefix.size()));
  // The address of a single copy is refused, so an image that already points at one is treated
  // like a foreign image: no stored size and no <picture>.
  if (!segment || segment->variant) return std::nullopt;
  return segment->id;
}

std::string Escaped(std::string_view text) {
  std::string out;
  html::AppendEscaped(out, text);
  return out;
}

// "a 480w, b 960w" of one type, narrowest first; empty without copies of it.
std::string Srcset(const models::Media& media, const std::vector<models::MediaVariant>& variants,
                   std::string_view type) {
  std::vector<const models::MediaVariant*> copies;
  for (const models::MediaVariant& v : variants) {
    // The purpose check keeps the cover crop, which is framed differently, out of the list of
    // widths.
    if (v.Purpose == models::kWidthVariant && v.MediaType == type) copies.push_back(&v);
  }
  // Copies of 960 and 480 pixels come out as 480w, then 960w, whatever order the repository gave
  // them in.
  std::ranges::sort(copies, {}, &models::MediaVariant::Width);
  std::string srcset;
  for (const models::MediaVariant* v : copies) {
    if (!srcset.empty()) srcset += ", ";
    srcset += mapper::MediaVariantAddress(media, *v) + " " + std::to_string(v->Width) + "w";
  }
  return srcset;
}

platform::Result<Uploads> ReadUploads(IMediaRepository& media, const platform::Context& ctx,
                                      std::vector<std::int64_t> ids) {
  Uploads uploads;
  // A page that shows no uploads asks the repository nothing.
  if (ids.empty()) return uploads;
  // std::unique drops only neighbours that are equal, so the sort has to come first: 7, 3, 7
  // becomes 3, 7, 7 and then 3, 7.
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  auto found = media.GetByIDs(ctx, ids);
  if (!found) return platform::Fail(found.error());
  // An id that the repository did not return gets no entry, and later counts as no upload at all.
  for (models::Media& m : *found) uploads[m.ID].media = std::move(m);
  auto variants = media.GetVariants(ctx, ids);
  if (!variants) return platform::Fail(variants.error());
  for (models::MediaVariant& v : *variants) {
    // Looked up with find, because operator[] would create an upload with blank media for a
    // variant whose picture was not returned.
    if (auto it = uploads.find(v.MediaID); it != uploads.end()) {
      it->second.variants.push_back(std::move(v));
    }
  }
  return uploads;
}

std::string Wrapped(const Upload& upload, std::string img) {
  return InPicture(upload.media, upload.variants, std::move(img));
}

// Only a start tag named img or image makes an <img>: a text without "<im" in any letter case
// has none, and is not parsed at all.
bool MayHoldImage(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    // Setting bit 0x20 folds the case of ASCII letters: 'I' is 0x49 and becomes 0x69, 'i'. A false
    // match costs only a parse.
    if (at + 2 < text.size() && (text[at + 1] | 0x20) == 'i' && (text[at + 2] | 0x20) == 'm')
      return true;
  }
  return false;
}

bool LeftAsWritten(const html::Fragment& fragment, std::size_t i) {
  return fragment[i].Find("srcset") || fragment.HasAncestor(i, "picture");
}

// The <img> start tag as written with what it lacks added after its name, wrapped in a
// <picture> when the upload has copies.
std::string Rewritten(std::string_view text, const html::Node& img, const Upload* upload,
                      bool first) {
  std::string added;
  // The stored size goes in only when both attributes are missing: a written width of 300 beside a
  // stored height of 1200 would distort the picture.
  if (upload && !img.Find("width") && !img.Find("height")) {
    added += " width=\"" + std::to_string(upload->media.Width) + "\" height=\"" +
             std::to_string(upload->media.Height) + "\"";
  }
  if (first) {
    // A loading attribute of the author's own also holds the priority back, so a written
    // loading="lazy" is not contradicted.
    if (!img.Find("fetchpriority") && !img.Find("loading")) added += " fetchpriority=\"high\"";
  } else {
    if (!img.Find("loading")) added += " loading=\"lazy\"";
    if (!img.Find("decoding")) added += " decoding=\"async\"";
  }
  const std::string_view tag = text.substr(img.source.begin, img.source.end - img.source.begin);
  // Node offsets count from the start of the whole text, so they are made relative to the tag: a
  // tag at 100 whose name ends at 104 is split after 4 characters. Adding right after the name
  // avoids having to deal with a closing "/>" or an unquoted last value.
  const std::size_t nameEnd = img.name_end - img.source.begin;
  std::string element =
      std::string(tag.substr(0, nameEnd)) + added + std::string(tag.substr(nameEnd));
  return upload ? Wrapped(*upload, std::move(element)) : element;
}

std::string CoverHtml(const Upload& upload, std::string_view src) {
  return Wrapped(upload, "<img class=\"post__cover\" src=\"" + Escaped(src) +
                             "\" alt=\"\" fetchpriority=\"high\" width=\"" +
                             std::to_string(upload.media.Width) + "\" height=\"" +
                             std::to_string(upload.media.Height) + "\">");
}

// The first cover variant wins; nullopt until one has been made.
std::optional<CoverCrop> CropOf(const Upload& upload) {
  for (const models::MediaVariant& v : upload.variants) {
    if (v.Purpose == models::kCoverVariant) {
      return CoverCrop{mapper::MediaVariantAddress(upload.media, v), v.Width, v.Height};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string InPicture(const models::Media& media, const std::vector<models::MediaVariant>& variants,
                      std::string img) {
  std::string sources;
  // Browsers take the first source they support, so the order of the types decides, and the <img>
  // comes last as the fallback. A type without copies gets no source.
  for (std::string_view type : kSourceTypes) {
    const std::string srcset = Srcset(media, variants, type);
    if (srcset.empty()) continue;
    sources += "<source type=\"" + std::string(type) + "\" srcset=\"" + Escaped(srcset) +
               "\" sizes=\"" + std::string(kArticleColumnSizes) + "\">";
  }
  if (sources.empty()) return img;
  return "<picture>" + sources + img + "</picture>";
}

platform::Result<ArticlePictures> ArticlePicturesOf(IMediaRepository& media,
                                                    const platform::Context& ctx, std::string text,
                                                    std::string_view cover) {
  const html::Fragment fragment =
      MayHoldImage(text) ? html::Fragment::Parse(text) : html::Fragment{};
  std::vector<std::size_t> images;
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    // A node with no source range has no tag to replace. An image skipped here does not use up the
    // first place either, so the next one kept can still get the high priority.
    if (!fragment[i].IsElement("img") || fragment[i].source.Empty() || LeftAsWritten(fragment, i))
      continue;
    images.push_back(i);
    if (const html::Attribute* src = fragment[i].Find("src")) {
      if (auto id = UploadID(src->value)) ids.push_back(*id);
    }
  }
  const std::optional<std::int64_t> coverID = UploadID(cover);
  // The cover joins the same batch, and an upload shown both as cover and in the text is read
  // once.
  if (coverID) ids.push_back(*coverID);
  auto uploads = ReadUploads(media, ctx, std::move(ids));
  if (!uploads) return platform::Fail(uploads.error());

  const auto uploadOf = [&](std::optional<std::int64_t> id) -> const Upload* {
    if (!id) return nullptr;
    auto it = uploads->find(*id);
    return it == uploads->end() ? nullptr : &it->second;
  };
  ArticlePictures out;
  html::Splice splice;
  // A cover, upload or not, takes the place of the page's first image. Of three images in the
  // text, the first gets the high priority without a cover; with one, all three are treated as
  // later images.
  bool first = cover.empty();
  for (std::size_t i : images) {
    const html::Attribute* src = fragment[i].Find("src");
    const Upload* upload = uploadOf(src ? UploadID(src->value) : std::nullopt);
    splice.Replace(fragment[i].source, Rewritten(text, fragment[i], upload, first));
    first = false;
  }
  // The text can be given away only here, since Rewritten cuts the tags out of it by their
  // offsets. With nothing to replace it is returned unchanged.
  out.text = splice.Empty() ? std::move(text) : std::move(splice).Apply(text);
  if (const Upload* upload = uploadOf(coverID)) {
    out.cover = CoverHtml(*upload, cover);
    out.crop = CropOf(*upload);
  }
  return out;
}

}  // namespace blog::handler
