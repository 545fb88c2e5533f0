/*
 * Takes uploaded pictures into the library in two phases. Before the transaction each file is
 * cleaned and described, and a refused one gets its message without stopping the others. The
 * accepted ones are then stored together, where a digest already in the library yields the
 * existing address instead of a new row. Making the smaller copies is handed over only after the
 * transaction, for the new rows alone. Deleting a picture and writing back processed ones are
 * single steps run in the same Commit frame.
 */
#include "internal/services/writes/media.hpp"

#include <optional>

#include "internal/helpers/translit/translit.hpp"
#include "internal/mapper/media.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/image/picture.hpp"
#include "internal/platform/media/safe_name.hpp"
#include "internal/platform/text/ascii.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

constexpr std::string_view kNotAPicture =
    "не картинка PNG, JPEG, GIF или WebP, или файл обрезан (SVG и HTML не принимаются)";

// An accepted file waiting for the transaction. Refused files leave gaps, so the index leads back
// to its outcome: of three files with the second refused, the accepted ones hold 0 and 2.
struct Checked {
  std::size_t index;  // into the outcomes
  models::Media media;
  std::string bytes;
};

// The refusal in the administrator's words.
std::string RefusalMessage(const platform::Error& refusal) {
  namespace image = platform::image;
  if (refusal.Is(image::NotAPicture())) return std::string(kNotAPicture);
  if (refusal.Is(image::TooManyPixels()))
    return "больше 50 мегапикселей (судя по заголовку файла или по всем кадрам вместе): такие "
           "картинки не принимаются, уменьшите её";
  if (refusal.Is(image::TooManyFrames()))
    return "в анимации больше 200 кадров: такие не принимаются";
  if (refusal.Is(image::Undecodable()))
    return "файл повреждён или обрезан: картинку в нём не удалось прочитать";
  if (refusal.Is(image::TooSlow())) return "картинку не удалось обработать за 20 секунд";
  // Errors without wording of their own show their own text.
  return "картинку не удалось обработать: " + refusal.Text();
}

// The type of a file by its name's extension, in the media-type spelling; empty when unknown.
std::string_view TypeByName(std::string_view clientName) {
  // Only the part after the last dot counts, in any letter case: "trip.png.JPG" gives
  // "image/jpeg", and a name without a dot gives nothing.
  const std::size_t dot = clientName.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string extension = platform::text::LowerAscii(clientName.substr(dot + 1));
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  return {};
}

// Whatever isn't one of the three named types is called WebP, so an empty or unknown type must be
// kept out by the caller, as StoredMessage does.
std::string_view FormatName(std::string_view mediaType) {
  if (mediaType == "image/jpeg") return "JPEG";
  if (mediaType == "image/png") return "PNG";
  if (mediaType == "image/gif") return "GIF";
  return "WebP";
}

// The name is mentioned only when its extension is known and contradicts the content: JPEG bytes
// in "a.png" are reported as JPEG, while "a.dat" gets the plain message.
std::string StoredMessage(std::string_view clientName, std::string_view mediaType) {
  const std::string_view byName = TypeByName(clientName);
  if (byName.empty() || byName == mediaType) return "загружен";
  return "загружен как " + std::string(FormatName(mediaType)) + " (таков он по содержимому, " +
         "а имя файла говорит о " + std::string(FormatName(byName)) + ")";
}

}  // namespace

platform::Result<std::vector<UploadOutcome>> AddMedia(const MediaServices& services,
                                                      const platform::Context& ctx,
                                                      const Actor& actor,
                                                      const std::vector<Upload>& files) {
  std::vector<UploadOutcome> outcomes;
  std::vector<Checked> accepted;
  for (const Upload& file : files) {
    // The reference holds only for this round, since the next emplace_back may move the vector's
    // elements.
    UploadOutcome& outcome = outcomes.emplace_back();
    outcome.clientName = file.clientName;
    if (file.bytes.empty()) {
      outcome.message = "пустой файл";
      continue;
    }
    // From here on the cleaned bytes count, not the uploaded ones: size and digest are taken from
    // them, so different uploads that clean to the same bytes are one picture.
    auto cleaned = services.pictures.Clean(file.bytes);
    if (!cleaned) {
      outcome.message = RefusalMessage(cleaned.error());
      continue;
    }
    std::string name = platform::media::SafeName(translit::ToLatin(file.clientName));
    if (name.empty()) name = "image";
    // The braces are evaluated from left to right, so the size and digest are read before the last
    // element moves the bytes away.
    accepted.push_back({outcomes.size() - 1,
                        models::Media{.Name = std::move(name),
                                      .MediaType = cleaned->MediaType,
                                      .Size = static_cast<std::int64_t>(cleaned->Bytes.size()),
                                      .Width = cleaned->Width,
                                      .Height = cleaned->Height,
                                      .Sha256 = platform::digest::Sha256Hex(cleaned->Bytes),
                                      .Stage = models::kCleaned},
                        std::move(cleaned->Bytes)});
  }
  // With nothing to store, no transaction is opened and the cache stays as it is.
  if (accepted.empty()) return outcomes;

  // Filled inside the transaction; kept only once it has committed.
  std::vector<UploadOutcome> stored = outcomes;
  std::vector<AuditChange> changes;  // the files stored anew
  Error err =
      Commit(services.commit, ctx, actor, changes, [&](const platform::Context& tx) -> Error {
        // A retried transaction must start from the outcomes of the checks, without messages,
        // addresses or journal entries of the attempt rolled back.
        stored = outcomes;
        changes.clear();
        for (Checked& c : accepted) {
          UploadOutcome& outcome = stored[c.index];
          // Clears an id left by an attempt that was rolled back. After the transaction, a nonzero
          // id marks the pictures that were added as new.
          c.media.ID = 0;
          // Looking in the transaction also finds a row added earlier in this loop, so the same
          // picture sent twice in one form is stored once and the second gets the first one's
          // address.
          auto same = services.media.GetBySha256(tx, c.media.Sha256);
          if (same) {
            outcome = {outcome.clientName, "уже есть в библиотеке, второй раз не сохранён", true,
                       mapper::MediaAddress(*same)};
            continue;
          }
          if (!same.error().Is(ErrNoRows())) return same.error();
          auto id = services.media.Add(tx, c.media, c.bytes);
          if (!id) return id.error();
          c.media.ID = *id;
          changes.push_back({.action = "media.add", .objectID = *id, .url = {}});
          outcome = {outcome.clientName, StoredMessage(outcome.clientName, c.media.MediaType), true,
                     mapper::MediaAddress(c.media)};
        }
        return {};
      });
  // After a lost COMMIT the pictures may be stored: their copies are tried all the same.
  if (err && !err.Is(ErrCommitUnknown())) return platform::Fail(err);
  // The bytes may be moved out only now, because a retry of the transaction would have needed
  // them. An id of 0 means the library already had the picture.
  for (Checked& c : accepted) {
    if (c.media.ID != 0) services.pictures.MakeVariantsSoon(c.media.ID, std::move(c.bytes));
  }
  // An unknown COMMIT is still returned as an error, so the outcomes saying "stored" are not shown
  // for it.
  if (err) return platform::Fail(err);
  return stored;
}

// The journal row is written after the deletion succeeds and in the same transaction, so a failed
// deletion leaves none.
platform::Error DeleteMedia(const MediaServices& services, const platform::Context& ctx,
                            const Actor& actor, std::int64_t id) {
  return Commit(services.commit, ctx, actor,
                {{.action = "media.delete", .objectID = id, .url = {}}},
                [&](const platform::Context& tx) { return services.media.Delete(tx, id); });
}

// The list of changes is empty, so Commit records nothing and the blank actor is never used.
platform::Error ReplaceStoredMedia(const CommitServices& commit, IMediaRepository& media,
                                   const platform::Context& ctx, const models::Media& m,
                                   std::string_view bytes) {
  return Commit(commit, ctx, Actor{}, {},
                [&](const platform::Context& tx) { return media.ReplaceFile(tx, m, bytes); });
}

// Runs like ReplaceStoredMedia, with no changes for the journal; all the copies are handed over in
// one call and so commit together.
platform::Error StoreMediaVariants(const CommitServices& commit, IMediaRepository& media,
                                   const platform::Context& ctx, std::int64_t id,
                                   const std::vector<models::MediaVariantFile>& variants) {
  return Commit(commit, ctx, Actor{}, {},
                [&](const platform::Context& tx) { return media.SetVariants(tx, id, variants); });
}

}  // namespace blog::writes
