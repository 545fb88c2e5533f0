/*
 * Collects imported articles in memory and writes them in batches, filling the report as it goes.
 * An importer prepares an article with Fitted, AddressesWith and TakePictures, then hands it to
 * Batches::Add, which calls Flush when the batch is full or the source changes. The caller has to
 * call Flush once more after the last Add, or the remainder is not written. When a write fails,
 * the gathered articles stay in place and the report has counted none of them.
 */
#include "internal/services/importer/batches.hpp"

#include <algorithm>

#include "internal/helpers/translit/translit.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/media/image.hpp"
#include "internal/platform/media/safe_name.hpp"
#include "internal/platform/text/utf8.hpp"

namespace blog::importer {

namespace {

constexpr std::size_t kLongestField = 255;

// The text's first 255 characters.
std::string CutToColumn(std::string_view text) {
  std::string cut;
  std::size_t count = 0;
  // Steps by whole code points, so the limit counts characters and no letter is split: 300
  // Cyrillic letters take 600 bytes and are cut to 255 letters, 510 bytes.
  for (std::string_view rest = text; !rest.empty() && count < kLongestField; ++count) {
    const auto cp = platform::text::DecodeFirst(rest);
    cut.append(rest.substr(0, cp.size));
    rest.remove_prefix(cp.size);
  }
  return cut;
}

}  // namespace

platform::Error Batches::Add(const std::string& source, Pending pending) {
  // The column keeps 255 characters; an address that long is one blog all the same.
  const std::string kept = CutToColumn(source);
  // One call to ImportArticles takes a single source, so a new one first writes what was gathered
  // under the old. Comparing the cut form keeps an overlong address equal to itself on the next
  // call.
  if (kept != source_ && !pending_.empty()) {
    if (platform::Error err = Flush()) return err;
  }
  source_ = kept;
  for (const writes::ImportedPicture& picture : pending.article.pictures)
    pictureBytes_ += picture.bytes.size();
  pending_.push_back(std::move(pending));
  // The test follows the push, so the last article may carry the batch past the limit: with 10 MiB
  // of pictures in each article, the fourth makes 40 MiB against 32 and starts the write.
  if (pending_.size() >= kSize || pictureBytes_ >= kPictureBytes) return Flush();
  return {};
}

platform::Error Batches::Flush() {
  if (pending_.empty()) return {};
  std::vector<writes::ImportedArticle> batch;
  batch.reserve(pending_.size());
  // Copied, not moved: the loop below still needs each article's URL, and a failed write leaves
  // pending_ whole.
  for (const Pending& p : pending_) batch.push_back(p.article);
  auto outcomes = writes::ImportArticles(services_, ctx_, actor_, source_, batch);
  if (!outcomes) return outcomes.error();
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const writes::ImportedOutcome& outcome = (*outcomes)[i];
    const Pending& p = pending_[i];
    // Outcomes are matched to articles by position. An article imported earlier adds nothing but
    // this count, and its notes are dropped.
    if (!outcome.added) {
      ++report_.alreadyImported;
      continue;
    }
    ++report_.articles;
    report_.tags += outcome.tagsAdded;
    report_.media += outcome.mediaAdded;
    report_.redirects += outcome.redirectsAdded;
    for (const std::string& note : p.notes) report_.lines.push_back(p.named + ": " + note);
    if (outcome.url != p.article.article.URL)
      report_.lines.push_back(p.named + ": адрес «" + p.article.article.URL +
                              "» занят, записана как «" + outcome.url + "»");
  }
  pending_.clear();
  pictureBytes_ = 0;
  return {};
}

std::string Fitted(std::string text, std::string_view what, const std::string& named,
                   Report& report) {
  if (platform::text::CountCharacters(text) <= kLongestField) return text;
  report.lines.push_back(named + ": " + std::string(what) + " обрезан до 255 символов");
  return CutToColumn(text);
}

void TakePictures(const std::vector<std::string>& addresses, const UploadsFolder* pictures,
                  std::string_view marker, Pending& pending, Report& report) {
  writes::ImportedArticle& article = pending.article;
  for (const std::string& address : addresses) {
    auto bytes = pictures != nullptr ? pictures->Read(address, marker) : std::nullopt;
    if (!bytes) {
      report.lines.push_back(pending.named + ": ссылка на картинку оставлена как есть: " + address);
      continue;
    }
    const auto image = platform::media::SniffImage(*bytes);
    if (!image) {
      report.lines.push_back(pending.named + ": не картинка PNG, JPEG, GIF или WebP: " + address);
      continue;
    }
    // With no slash find_last_of gives npos, and npos + 1 is 0, so the whole address serves as the
    // file name.
    const std::string file = address.substr(address.find_last_of('/') + 1);
    std::string name = platform::media::SafeName(translit::ToLatin(file));
    if (name.empty()) name = "image";
    // Members are initialised in the order written, so the size and the hash are read before the
    // last one moves the bytes away.
    article.pictures.push_back({.address = address,
                                .media = {.ID = 0,
                                          .Name = std::move(name),
                                          .MediaType = std::string(image->mediaType),
                                          .Size = static_cast<std::int64_t>(bytes->size()),
                                          .Width = image->width,
                                          .Height = image->height,
                                          .Sha256 = platform::digest::Sha256Hex(*bytes)},
                                .bytes = std::move(*bytes)});
  }
  const auto& image = article.article.Image;
  if (image && platform::text::CountCharacters(*image) > kLongestField &&
      std::ranges::none_of(article.pictures, [&](const auto& p) { return p.address == *image; }))
    article.article.Image.reset();
}

std::vector<std::string> AddressesWith(std::string_view html, std::string_view marker) {
  std::vector<std::string> found;
  for (std::string_view attribute : {"src=\"", "href=\""}) {
    for (std::size_t at = html.find(attribute); at != std::string_view::npos;
         at = html.find(attribute, at + 1)) {
      const std::size_t begin = at + attribute.size();
      const std::size_t end = html.find('"', begin);
      // Without a closing quote no further attribute can follow either, since each would hold a
      // quote itself, so this pass is over.
      if (end == std::string_view::npos) break;
      const std::string address(html.substr(begin, end - begin));
      if (address.find(marker) != std::string::npos &&
          std::ranges::find(found, address) == found.end())
        found.push_back(address);
    }
  }
  return found;
}

}  // namespace blog::importer
