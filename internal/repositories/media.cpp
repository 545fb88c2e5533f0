/*
 * Stores pictures, their resized copies and the Markdown text of articles. Lists read descriptions
 * without the bytes, while the two file reads share ReadInPieces, which puts a picture together
 * from several short rows. A picture's stage drives its processing: GetUnprocessed lists those
 * below kProcessed, and SetVariants stores the copies and then raises the stage. Scans go by
 * position, so each SELECT list must keep the order of its scan function.
 */
#include "internal/repositories/media.hpp"

#include <string>
#include <utility>

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;
using platform::mysql::Row;

// How many bytes of a picture one row brings.
constexpr std::int64_t kPiece = 256 << 10;

// Leaves out the bytes column, so that listing pictures does not load their contents. The text
// stops after the table name for callers to add their own conditions and order.
constexpr std::string_view kMediaColumns =
    "SELECT id, name, media_type, size, width, height, sha256, stage FROM media";

Error ScanMedia(const Row& row, models::Media& m) {
  return row.Scan(m.ID, m.Name, m.MediaType, m.Size, m.Width, m.Height, m.Sha256, m.Stage);
}

// Matches the column list in GetVariants, which likewise has no bytes.
Error ScanVariant(const Row& row, models::MediaVariant& v) {
  return row.Scan(v.MediaID, v.Purpose, v.MediaType, v.Width, v.Height, v.Size, v.Sha256);
}

// "(?, ?, ?)" for that many values, and the values as parameters.
std::string Placeholders(std::size_t count) {
  std::string list = "(";
  for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
  return list + ")";
}

// One parameter for each id, in order, to fill the list made by Placeholders(ids.size()).
std::vector<platform::mysql::Param> IDParams(std::span<const std::int64_t> ids) {
  return {ids.begin(), ids.end()};
}

class mediaRepository final : public IMediaRepository {
 public:
  explicit mediaRepository(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  // The row stores m.Size and m.Sha256 as given; nothing here compares them with `bytes`, so the
  // caller must compute them from the same bytes.
  Result<std::int64_t> Add(const Context& ctx, const models::Media& m,
                           std::string_view bytes) override {
    return db->Exec(
        ctx,
        "INSERT INTO media (name, media_type, size, width, height, sha256, stage, bytes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {m.Name, m.MediaType, m.Size, m.Width, m.Height, m.Sha256, m.Stage, bytes});
  }

  Error Delete(const Context& ctx, std::int64_t id) override {
    return Written(db->Exec(ctx, "DELETE FROM media WHERE id = ?", {id}));
  }

  Result<std::vector<models::Media>> GetAll(const Context& ctx) override {
    return db->QueryList<models::Media>(ctx, std::string(kMediaColumns) + " ORDER BY id DESC", {},
                                        ScanMedia);
  }

  Result<models::Media> GetBySha256(const Context& ctx, std::string_view sha256) override {
    return db->QueryOne<models::Media>(
        ctx, std::string(kMediaColumns) + " WHERE sha256 = ? LIMIT 1", {sha256}, ScanMedia);
  }

  // The two statements share the same ending, so the single id serves as `where` for both.
  Result<models::MediaFile> GetFile(const Context& ctx, std::int64_t id) override {
    return ReadInPieces(ctx,
                        "SELECT name, media_type, sha256, LENGTH(bytes), SUBSTRING(bytes, 1, ?) "
                        "FROM media WHERE id = ? LIMIT 1",
                        "SELECT SUBSTRING(bytes, ?, ?) FROM media WHERE id = ? LIMIT 1", {id});
  }

  // Rows come back in no set order, and an id without a picture has no row, so callers should
  // match results by ID and not by position.
  Result<std::vector<models::Media>> GetByIDs(const Context& ctx,
                                              std::span<const std::int64_t> ids) override {
    // An empty list would produce "IN ()", which MySQL rejects.
    if (ids.empty()) return std::vector<models::Media>{};
    return db->QueryList<models::Media>(
        ctx, std::string(kMediaColumns) + " WHERE id IN " + Placeholders(ids.size()), IDParams(ids),
        ScanMedia);
  }

  // Oldest id first. A picture leaves this list once SetVariants has set its stage to kProcessed.
  Result<std::vector<models::Media>> GetUnprocessed(const Context& ctx) override {
    return db->QueryList<models::Media>(ctx,
                                        std::string(kMediaColumns) + " WHERE stage < ? ORDER BY id",
                                        {models::kProcessed}, ScanMedia);
  }

  // Replaces the bytes together with everything that describes them, but keeps the name and does
  // not touch media_variant. With m.Stage below kProcessed the picture is listed by GetUnprocessed
  // again.
  Error ReplaceFile(const Context& ctx, const models::Media& m, std::string_view bytes) override {
    return Written(
        db->Exec(ctx,
                 "UPDATE media SET media_type = ?, size = ?, width = ?, height = ?, "
                 "sha256 = ?, stage = ?, bytes = ? WHERE id = ?",
                 {m.MediaType, m.Size, m.Width, m.Height, m.Sha256, m.Stage, bytes, m.ID}));
  }

  // Replaces the whole set of copies; an empty list removes the old ones and still marks the
  // picture processed. These are several statements, so they take effect as one only if `ctx`
  // carries a transaction.
  Error SetVariants(const Context& ctx, std::int64_t id,
                    const std::vector<models::MediaVariantFile>& variants) override {
    // The old copies go first, so that the new ones cannot clash with them.
    if (Error err = Written(db->Exec(ctx, "DELETE FROM media_variant WHERE media_id = ?", {id})))
      return err;
    for (const models::MediaVariantFile& f : variants) {
      const models::MediaVariant& v = f.Variant;
      if (Error err = Written(db->Exec(
              ctx,
              "INSERT INTO media_variant (media_id, purpose, media_type, width, height, size, "
              "sha256, bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {id, v.Purpose, v.MediaType, v.Width, v.Height, v.Size, v.Sha256, f.Bytes})))
        return err;
    }
    // Comes last: an early return above leaves the stage unchanged, so an unprocessed picture
    // remains listed for another try.
    return Written(
        db->Exec(ctx, "UPDATE media SET stage = ? WHERE id = ?", {models::kProcessed, id}));
  }

  // Groups the copies by picture and, within one purpose, puts the widest first. The media type
  // settles the order between copies of equal width.
  Result<std::vector<models::MediaVariant>> GetVariants(
      const Context& ctx, std::span<const std::int64_t> ids) override {
    if (ids.empty()) return std::vector<models::MediaVariant>{};
    return db->QueryList<models::MediaVariant>(
        ctx,
        "SELECT media_id, purpose, media_type, width, height, size, sha256 FROM media_variant "
        "WHERE media_id IN " +
            Placeholders(ids.size()) + " ORDER BY media_id, purpose DESC, width DESC, media_type",
        IDParams(ids), ScanVariant);
  }

  // Uses four fields of `key` to find the copy; its size and digest are ignored. The name comes
  // from the joined media row, since a copy has none of its own.
  Result<models::MediaFile> GetVariantFile(const Context& ctx,
                                           const models::MediaVariant& key) override {
    // For a cover the width does not have to match, though its value is still bound. Both
    // statements use this text, so that later pieces are looked up as the first was.
    constexpr std::string_view kWhere =
        " FROM media_variant JOIN media ON media.id = media_variant.media_id "
        "WHERE media_id = ? AND purpose = ? AND media_variant.media_type = ? AND "
        "(media_variant.width = ? OR purpose = 'cover') LIMIT 1";
    return ReadInPieces(ctx,
                        "SELECT media.name, media_variant.media_type, media_variant.sha256, "
                        "LENGTH(media_variant.bytes), SUBSTRING(media_variant.bytes, 1, ?)" +
                            std::string(kWhere),
                        "SELECT SUBSTRING(media_variant.bytes, ?, ?)" + std::string(kWhere),
                        {key.MediaID, key.Purpose, key.MediaType, key.Width});
  }

 private:
  // The bytes come in pieces: a connection's buffers grow to the longest row it has read and
  // keep that size for as long as the pool keeps the connection. A picture deleted part-way
  // is not found; the bytes of a picture or copy never change. `first` takes the piece size
  // and `where`, and gives the name, type, digest, length and first piece; `piece` takes a
  // position, the piece size and `where`.
  Result<models::MediaFile> ReadInPieces(const Context& ctx, const std::string& first,
                                         const std::string& piece,
                                         const std::vector<platform::mysql::Param>& where) {
    std::int64_t size = 0;
    // The braces make a list of one parameter, the piece size, which comes before the values of
    // `where` as in the text of `first`.
    std::vector<platform::mysql::Param> params{kPiece};
    params.insert(params.end(), where.begin(), where.end());
    auto file = db->QueryOne<models::MediaFile>(
        ctx, first, params, [&size](const Row& row, models::MediaFile& f) {
          // The full length goes into the local `size`, which sets when the loop below ends.
          return row.Scan(f.Name, f.MediaType, f.Sha256, size, f.Bytes);
        });
    if (!file) return file;
    // Makes room for the whole picture at once, so that adding pieces does not move the bytes
    // again and again.
    file->Bytes.reserve(static_cast<std::size_t>(size));
    // A picture of 600000 bytes takes three queries: 262144 bytes from position 1, as many from
    // 262145, and the last 75712 from 524289. One that fits in the first piece skips the loop.
    while (std::cmp_less(file->Bytes.size(), size)) {
      // SUBSTRING counts from 1, so the next piece starts one past the number of bytes already
      // held.
      params = {static_cast<std::int64_t>(file->Bytes.size()) + 1, kPiece};
      params.insert(params.end(), where.begin(), where.end());
      auto next = db->QueryOne<std::string>(
          ctx, piece, params, [](const Row& row, std::string& bytes) { return row.Scan(bytes); });
      if (!next) return platform::Fail(next.error());
      // An empty piece would add nothing and the loop would never end, so it becomes an error.
      if (next->empty()) return platform::Fail(Error("the bytes of a picture ended early"));
      file->Bytes += *next;
    }
    return file;
  }

  std::shared_ptr<platform::mysql::Pool> db;
};

// Works on the markdown column of the article table, which the article repository's own statements
// neither read nor write.
class articleMarkdownRepository final : public IArticleMarkdownRepository {
 public:
  explicit articleMarkdownRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  // The text is optional: an article without Markdown holds NULL, which is different from an empty
  // text.
  Result<models::OptionalText> Get(const Context& ctx, std::int64_t articleID) override {
    return db->QueryOne<models::OptionalText>(
        ctx, "SELECT markdown FROM article WHERE id = ? LIMIT 1", {articleID},
        [](const Row& row, models::OptionalText& markdown) { return row.Scan(markdown); });
  }

  // Passing an empty optional clears the column to NULL.
  Error Set(const Context& ctx, std::int64_t articleID,
            const models::OptionalText& markdown) override {
    return Written(
        db->Exec(ctx, "UPDATE article SET markdown = ? WHERE id = ?", {markdown, articleID}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

// The repository holds a share of the pool, so the pool lives at least as long as it does.
std::shared_ptr<IMediaRepository> NewMediaRepository(std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<mediaRepository>(std::move(db));
}

std::shared_ptr<IArticleMarkdownRepository> NewArticleMarkdownRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleMarkdownRepository>(std::move(db));
}

}  // namespace blog::repositories
