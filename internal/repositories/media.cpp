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

Error ScanMedia(const Row& row, models::Media& m) {
  return row.Scan(m.ID, m.Name, m.MediaType, m.Size, m.Width, m.Height, m.Sha256);
}

class mediaRepository final : public IMediaRepository {
 public:
  explicit mediaRepository(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  Result<std::int64_t> Add(const Context& ctx, const models::Media& m,
                           std::string_view bytes) override {
    return db->Exec(ctx,
                    "INSERT INTO media (name, media_type, size, width, height, sha256, bytes) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {m.Name, m.MediaType, m.Size, m.Width, m.Height, m.Sha256, bytes});
  }

  Error Delete(const Context& ctx, std::int64_t id) override {
    return Written(db->Exec(ctx, "DELETE FROM media WHERE id = ?", {id}));
  }

  Result<std::vector<models::Media>> GetAll(const Context& ctx) override {
    return db->QueryList<models::Media>(
        ctx, "SELECT id, name, media_type, size, width, height, sha256 FROM media ORDER BY id DESC",
        {}, ScanMedia);
  }

  Result<models::Media> GetBySha256(const Context& ctx, std::string_view sha256) override {
    return db->QueryOne<models::Media>(
        ctx,
        "SELECT id, name, media_type, size, width, height, sha256 FROM media WHERE sha256 = ? "
        "LIMIT 1",
        {sha256}, ScanMedia);
  }

  // The bytes come in pieces: a connection's buffers grow to the longest row it has read and
  // keep that size for as long as the pool keeps the connection. A picture deleted part-way
  // is not found; the bytes of an id never change.
  Result<models::MediaFile> GetFile(const Context& ctx, std::int64_t id) override {
    std::int64_t size = 0;
    auto file = db->QueryOne<models::MediaFile>(
        ctx,
        "SELECT name, media_type, sha256, LENGTH(bytes), SUBSTRING(bytes, 1, ?) FROM media "
        "WHERE id = ? LIMIT 1",
        {kPiece, id}, [&size](const Row& row, models::MediaFile& f) {
          return row.Scan(f.Name, f.MediaType, f.Sha256, size, f.Bytes);
        });
    if (!file) return file;
    file->Bytes.reserve(static_cast<std::size_t>(size));
    while (std::cmp_less(file->Bytes.size(), size)) {
      auto piece = db->QueryOne<std::string>(
          ctx, "SELECT SUBSTRING(bytes, ?, ?) FROM media WHERE id = ? LIMIT 1",
          {static_cast<std::int64_t>(file->Bytes.size()) + 1, kPiece, id},
          [](const Row& row, std::string& bytes) { return row.Scan(bytes); });
      if (!piece) return platform::Fail(piece.error());
      if (piece->empty()) return platform::Fail(Error("the bytes of a picture ended early"));
      file->Bytes += *piece;
    }
    return file;
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

class articleMarkdownRepository final : public IArticleMarkdownRepository {
 public:
  explicit articleMarkdownRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  Result<models::OptionalText> Get(const Context& ctx, std::int64_t articleID) override {
    return db->QueryOne<models::OptionalText>(
        ctx, "SELECT markdown FROM article WHERE id = ? LIMIT 1", {articleID},
        [](const Row& row, models::OptionalText& markdown) { return row.Scan(markdown); });
  }

  Error Set(const Context& ctx, std::int64_t articleID,
            const models::OptionalText& markdown) override {
    return Written(
        db->Exec(ctx, "UPDATE article SET markdown = ? WHERE id = ?", {markdown, articleID}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IMediaRepository> NewMediaRepository(std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<mediaRepository>(std::move(db));
}

std::shared_ptr<IArticleMarkdownRepository> NewArticleMarkdownRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleMarkdownRepository>(std::move(db));
}

}  // namespace blog::repositories
