/*
 * Stores and reads articles through statements whose values are bound as parameters. Rows are
 * scanned by position, so a column list, its scan function and the order of the bound values have
 * to change together. The constructor builds the two preview statements once and picks, from the
 * same flag, the scan function that fits them. The preview methods bind the values of the
 * visibility condition first and their own after, while the full-article reads do not apply that
 * condition.
 */
#include "internal/repositories/article.hpp"

#include <string>

#include "internal/repositories/columns.hpp"
#include "internal/repositories/public_articles.hpp"
#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::mysql::Param;
using platform::mysql::Row;

// The columns of the article table as the statements list them: an insert writes every
// column but the id; the reads take them, after the id, in the order ScanArticle and
// ScanPreview expect. (The update's list, with its two blanks before meta_desc, is its own.)
constexpr std::string_view kWrittenColumns =
    "url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active";
// The order matches ScanPreview's targets. The separator has to stay a comma and one blank,
// because Qualified splits the list on exactly that.
constexpr std::string_view kPreviewColumns = "id, url, publish_time, title, preview_text, image";
// With the reading time shown, the previews carry the minutes kept beside each article.
constexpr std::string_view kReadingColumn = ", reading_minutes";

// The id goes in front of the shared list because ScanArticle takes a.ID first.
const std::string kSelectAll = "SELECT id, " + std::string(kWrittenColumns) + " FROM article";
// Nine columns and nine placeholders: a column added to the shared list needs another placeholder
// here, another value in Add and another target in ScanArticle.
const std::string kInsert =
    "INSERT INTO article (" + std::string(kWrittenColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

Error ScanArticle(const Row& row, models::Article& a) {
  return row.Scan(a.ID, a.URL, a.PublishTime, a.Title, a.Image, a.Text, a.PreviewText,
                  a.MetaKeywords, a.MetaDescription, a.IsActive);
}

// The minutes are scanned last because kReadingColumn is appended after the other preview columns.
Error ScanPreviewWithMinutes(const Row& row, models::ArticlePreview& p) {
  return row.Scan(p.ID, p.URL, p.PublishTime, p.Title, p.PreviewText, p.Image, p.ReadingMinutes);
}

Error ScanPreview(const Row& row, models::ArticlePreview& p) {
  return row.Scan(p.ID, p.URL, p.PublishTime, p.Title, p.PreviewText, p.Image);
}

class articleRepository final : public IArticleRepository {
 public:
  // The parameter `visible` has been moved from by the time the statements are built, so they ask
  // this->visible for the condition. The tag statement joins two tables, so its columns carry the
  // alias: "id, url" becomes "a.id, a.url".
  articleRepository(std::shared_ptr<platform::mysql::Pool> pool, PublicArticles visible,
                    bool readingMinutes)
      : db(std::move(pool)),
        visible(std::move(visible)),
        scanPreview(readingMinutes ? ScanPreviewWithMinutes : ScanPreview),
        selectPublicPreviews("SELECT " + std::string(kPreviewColumns) +
                             (readingMinutes ? std::string(kReadingColumn) : "") +
                             " FROM article WHERE " + this->visible.Condition() +
                             " ORDER BY publish_time DESC"),
        selectTagPreviews("SELECT " + Qualified("a", kPreviewColumns) +
                          (readingMinutes ? ", a.reading_minutes" : "") +
                          " FROM article a, article_tag at WHERE " + this->visible.Condition("a.") +
                          " AND at.article_id = a.id AND at.tag_id = ? ORDER BY a.publish_time "
                          "DESC") {}

  Result<std::vector<models::ArticlePreview>> GetAllPreview(const Context& ctx) override {
    // Declared before params, so the text of the moment outlives the parameters made from it.
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    return db->QueryList<models::ArticlePreview>(ctx, selectPublicPreviews, params, scanPreview);
  }

  // Reuses the public list, newest first, and cuts it with a limit added at the end of the
  // statement.
  Result<std::vector<models::ArticlePreview>> GetLatestPreview(const Context& ctx,
                                                               std::int64_t limit) override {
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    // The limit is bound last because its placeholder follows those of the visibility condition.
    params.emplace_back(limit);
    return db->QueryList<models::ArticlePreview>(ctx, selectPublicPreviews + " LIMIT ?", params,
                                                 scanPreview);
  }

  // Takes no visibility condition, so articles that the public lists leave out are returned too.
  Result<std::vector<models::Article>> GetAll(const Context& ctx) override {
    return db->QueryList<models::Article>(ctx, kSelectAll + " ORDER BY publish_time DESC", {},
                                          ScanArticle);
  }

  Result<std::vector<models::ArticlePreview>> GetPreviewByTagID(const Context& ctx,
                                                                std::int64_t tagID) override {
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    // The tag's placeholder stands after the visibility condition in selectTagPreviews, so its
    // value is added after Bind.
    params.emplace_back(tagID);
    return db->QueryList<models::ArticlePreview>(ctx, selectTagPreviews, params, scanPreview);
  }

  // Visibility is not checked here; a caller serving readers cannot take a found article as one
  // the public lists would show.
  Result<models::Article> GetByURL(const Context& ctx, std::string_view url) override {
    return db->QueryOne<models::Article>(ctx, kSelectAll + " WHERE url = ? LIMIT 1", {url},
                                         ScanArticle);
  }

  Result<models::Article> GetByID(const Context& ctx, std::int64_t id) override {
    return db->QueryOne<models::Article>(ctx, kSelectAll + " WHERE id = ? LIMIT 1", {id},
                                         ScanArticle);
  }

  // The values follow kWrittenColumns one for one. The number from Exec is passed on as it is,
  // where Update and Delete reduce theirs to an Error.
  Result<std::int64_t> Add(const Context& ctx, const models::Article& m) override {
    return db->Exec(ctx, kInsert,
                    {m.URL, m.PublishTime, m.Title, m.Image, m.Text, m.PreviewText, m.MetaKeywords,
                     m.MetaDescription, m.IsActive});
  }

  // The id comes last among the values, for the WHERE clause. The reading minutes are not in the
  // list, so this statement does not set them.
  Error Update(const Context& ctx, const models::Article& m) override {
    // The two blanks before meta_desc are part of the statement as it has always been sent.
    return Written(
        db->Exec(ctx,
                 "UPDATE article SET url = ?, publish_time = ?, title = ?, image = ?, text = ?, "
                 "preview_text = ?, meta_keywords = ?,  meta_desc = ?, is_active = ? WHERE id = ?",
                 {m.URL, m.PublishTime, m.Title, m.Image, m.Text, m.PreviewText, m.MetaKeywords,
                  m.MetaDescription, m.IsActive, m.ID}));
  }

  Error Delete(const Context& ctx, std::int64_t id) override {
    return Written(db->Exec(ctx, "DELETE FROM article WHERE id = ?", {id}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
  // Has to stay declared before the two statements: members are initialised in declaration order,
  // and both statements call Condition() on it.
  const PublicArticles visible;
  // Chosen by the same flag as the selected columns, so that the targets match the columns in
  // number.
  Error (*const scanPreview)(const Row&, models::ArticlePreview&);
  const std::string selectPublicPreviews;
  const std::string selectTagPreviews;
};

}  // namespace

std::shared_ptr<IArticleRepository> NewArticleRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                         PublicArticles visible,
                                                         bool readingMinutes) {
  return std::make_shared<articleRepository>(std::move(db), std::move(visible), readingMinutes);
}

}  // namespace blog::repositories
