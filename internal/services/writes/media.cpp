#include "internal/services/writes/media.hpp"

#include <optional>

#include "internal/helpers/translit/translit.hpp"
#include "internal/mapper/media.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/media/image.hpp"
#include "internal/platform/media/safe_name.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

constexpr std::string_view kNotAPicture =
    "не картинка PNG, JPEG, GIF или WebP, или файл обрезан (SVG и HTML не принимаются)";

struct Checked {
  std::size_t index;  // into the outcomes
  models::Media media;
  std::string_view bytes;
};

}  // namespace

platform::Result<std::vector<UploadOutcome>> AddMedia(const MediaServices& services,
                                                      const platform::Context& ctx,
                                                      const Actor& actor,
                                                      const std::vector<Upload>& files) {
  std::vector<UploadOutcome> outcomes;
  std::vector<Checked> accepted;
  for (const Upload& file : files) {
    UploadOutcome& outcome = outcomes.emplace_back();
    outcome.clientName = file.clientName;
    if (file.bytes.empty()) {
      outcome.message = "пустой файл";
      continue;
    }
    const std::optional<platform::media::ImageInfo> image = platform::media::SniffImage(file.bytes);
    if (!image) {
      outcome.message = kNotAPicture;
      continue;
    }
    std::string name = platform::media::SafeName(translit::ToLatin(file.clientName));
    if (name.empty()) name = "image";
    accepted.push_back({outcomes.size() - 1,
                        models::Media{.Name = std::move(name),
                                      .MediaType = std::string(image->mediaType),
                                      .Size = static_cast<std::int64_t>(file.bytes.size()),
                                      .Width = image->width,
                                      .Height = image->height,
                                      .Sha256 = platform::digest::Sha256Hex(file.bytes)},
                        file.bytes});
  }
  if (accepted.empty()) return outcomes;

  // Filled inside the transaction; kept only once it has committed.
  std::vector<UploadOutcome> stored = outcomes;
  std::vector<AuditChange> changes;  // the files stored anew
  Error err =
      Commit(services.commit, ctx, actor, changes, [&](const platform::Context& tx) -> Error {
        stored = outcomes;
        changes.clear();
        for (Checked& c : accepted) {
          UploadOutcome& outcome = stored[c.index];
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
          outcome = {outcome.clientName, "загружен", true, mapper::MediaAddress(c.media)};
        }
        return {};
      });
  if (err) return platform::Fail(err);
  return stored;
}

platform::Error DeleteMedia(const MediaServices& services, const platform::Context& ctx,
                            const Actor& actor, std::int64_t id) {
  return Commit(services.commit, ctx, actor,
                {{.action = "media.delete", .objectID = id, .url = {}}},
                [&](const platform::Context& tx) { return services.media.Delete(tx, id); });
}

}  // namespace blog::writes
