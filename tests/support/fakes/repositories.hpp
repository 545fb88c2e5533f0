/*
 * In-memory repositories and services that share one Journal, so a test can check the order of
 * steps across them, for example that an article is stored before its links. A write adds its line
 * to the journal and changes no row: reads answer from fields the test filled beforehand, or with
 * a fixed result. A recorded call with a result asks the journal for a planned error first and
 * looks at its rows only when there is none. The journal is held by reference and must outlive the
 * fakes.
 */
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "internal/interfaces/article_markdown.hpp"
#include "internal/interfaces/article_reading.hpp"
#include "internal/interfaces/article_revision.hpp"
#include "internal/interfaces/media.hpp"
#include "internal/interfaces/pictures.hpp"
#include "internal/interfaces/repositories.hpp"
#include "internal/interfaces/search.hpp"
#include "internal/interfaces/series.hpp"
#include "tests/support/fakes/journal.hpp"

namespace test_support {

// The repositories as the admin writes and pages use them: each call the writes make is
// recorded in the journal and fails when the journal says so; the rows they read are fields to
// set. What neither calls fails with "not faked".

template <class Row, class Key>
platform::Result<Row> Find(const std::vector<Row>& rows, Key Row::*field, const auto& value) {
  // Compares `value` with the member that `field` points to, row by row, so one helper serves
  // lookups by ID, URL or hash. With duplicates the first row in the list wins.
  const auto row = std::ranges::find(rows, value, field);
  // An empty list and a value that matches nothing end the same way, with the error for no rows,
  // so callers can tell "not there" from a planned failure.
  if (row == rows.end()) return platform::Fail(blog::ErrNoRows());
  // The caller gets a copy; changing it leaves the list in the fake as it was.
  return *row;
}

// Add, Update and Delete leave `stored` alone. A test that adds an article and then reads it back
// must put the row there itself, under the ID that Add will return.
struct FakeArticles : blog::IArticleRepository {
  Journal& journal;
  std::vector<blog::models::Article> stored;
  // The ID that each successful Add returns, however many there are. A test that needs distinct
  // IDs changes it between calls.
  std::int64_t addedID = 7;

  explicit FakeArticles(Journal& j) : journal(j) {}

  blog::Result<std::int64_t> Add(const blog::Context&, const blog::models::Article& m) override {
    // The line is written before the failure is looked up, so a failed insert still shows as
    // "articles.Add go". The failure is keyed by the step alone, "articles.Add", and stays in
    // force for later calls until the test removes it.
    if (blog::Error err = journal.Record("articles.Add", m.URL)) return platform::Fail(err);
    return addedID;
  }
  blog::Error Delete(const blog::Context&, std::int64_t id) override {
    return journal.Record("articles.Delete", std::to_string(id));
  }
  blog::Error Update(const blog::Context&, const blog::models::Article& m) override {
    // Gives a line such as "articles.Update 7 go", with the new URL; changes to other fields do
    // not show in the journal.
    return journal.Record("articles.Update", std::to_string(m.ID) + " " + m.URL);
  }
  blog::Result<blog::models::Article> GetByURL(const blog::Context&,
                                               std::string_view url) override {
    // The URL asked for is not part of the line. A planned failure wins over a matching row, and a
    // lookup that finds nothing has still been recorded.
    if (blog::Error err = journal.Record("articles.GetByURL")) return platform::Fail(err);
    return Find(stored, &blog::models::Article::URL, url);
  }
  blog::Result<blog::models::Article> GetByID(const blog::Context&, std::int64_t id) override {
    // Leaves no line in the journal and cannot be made to fail through it; the only error here is
    // a missing row.
    return Find(stored, &blog::models::Article::ID, id);
  }
  blog::Result<std::vector<blog::models::Article>> GetAll(const blog::Context&) override {
    // Rows come in the order the test stored them; no sorting or filtering is applied.
    return stored;
  }
  blog::Result<std::vector<blog::models::ArticlePreview>> GetAllPreview(
      const blog::Context&) override {
    return platform::Fail(NotFaked());
  }
  blog::Result<std::vector<blog::models::ArticlePreview>> GetLatestPreview(const blog::Context&,
                                                                           std::int64_t) override {
    return platform::Fail(NotFaked());
  }
  blog::Result<std::vector<blog::models::ArticlePreview>> GetPreviewByTagID(const blog::Context&,
                                                                            std::int64_t) override {
    return platform::Fail(NotFaked());
  }
};

// The answers about links come from separate fields that are not worked out from `stored`. A test
// has to set `linked`, `linkedToActive` and `used` so that they agree with the situation it wants.
struct FakeTags : blog::ITagRepository {
  Journal& journal;
  std::vector<blog::models::Tag> stored;
  std::vector<blog::models::Tag> linked;  // to the article the writes ask about
  bool linkedToActive = false;
  bool used = false;  // linked to any article
  // Differs from the 7 that FakeArticles gives, so with the defaults a mixed-up article and tag ID
  // shows in the journal.
  std::int64_t addedID = 6;

  explicit FakeTags(Journal& j) : journal(j) {}

  blog::Result<std::int64_t> Add(const blog::Context&, const blog::models::Tag& m) override {
    if (blog::Error err = journal.Record("tags.Add", m.URL)) return platform::Fail(err);
    return addedID;
  }
  blog::Error Delete(const blog::Context&, std::int64_t id) override {
    return journal.Record("tags.Delete", std::to_string(id));
  }
  blog::Error Update(const blog::Context&, const blog::models::Tag& m) override {
    return journal.Record("tags.Update", std::to_string(m.ID) + " " + m.URL);
  }
  blog::Result<blog::models::Tag> GetByURL(const blog::Context&, std::string_view url) override {
    if (blog::Error err = journal.Record("tags.GetByURL")) return platform::Fail(err);
    return Find(stored, &blog::models::Tag::URL, url);
  }
  blog::Result<std::vector<blog::models::Tag>> GetByArticleID(const blog::Context&,
                                                              std::int64_t id) override {
    if (blog::Error err = journal.Record("tags.GetByArticleID", std::to_string(id)))
      return platform::Fail(err);
    // The same tags for any article; the ID only appears in the journal line.
    return linked;
  }
  blog::Result<bool> IsLinkedToActiveLocked(const blog::Context&, std::int64_t id) override {
    if (blog::Error err = journal.Record("tags.IsLinkedToActiveLocked", std::to_string(id)))
      return platform::Fail(err);
    // The fake takes no lock. The journal line is what shows when the write asked, relative to its
    // other steps.
    return linkedToActive;
  }
  blog::Result<blog::models::Tag> GetByID(const blog::Context&, std::int64_t id) override {
    return Find(stored, &blog::models::Tag::ID, id);
  }
  blog::Result<std::vector<blog::models::Tag>> GetAll(const blog::Context&) override {
    return stored;
  }
  blog::Result<std::vector<blog::models::Tag>> GetAllUsed(const blog::Context&) override {
    return platform::Fail(NotFaked());
  }
  blog::Result<std::vector<blog::models::Tag>> GetAllInUse(const blog::Context&) override {
    return platform::Fail(NotFaked());
  }
  // Not recorded, so a planned failure for this call would have no effect.
  blog::Result<bool> IsUsed(const blog::Context&, std::int64_t) override { return used; }
};

// Holds no links at all; a test checks them by reading the journal lines.
struct FakeLinks : blog::IArticleTagRepository {
  Journal& journal;
  explicit FakeLinks(Journal& j) : journal(j) {}

  blog::Error Add(const blog::Context&, std::int64_t articleID,
                  const std::vector<std::int64_t>& tagIDs) override {
    // Article 3 with tags 1 and 2 gives "links.Add 3: 1 2". The IDs keep the caller's order, so an
    // expected line has to list them in that order. An empty list leaves "links.Add 3: " with a
    // space at the end.
    return journal.Record("links.Add", std::to_string(articleID) + ": " + Ids(tagIDs));
  }
  blog::Error Delete(const blog::Context&, std::int64_t articleID,
                     const std::vector<std::int64_t>& tagIDs) override {
    return journal.Record("links.Delete", std::to_string(articleID) + ": " + Ids(tagIDs));
  }
  blog::Error DeleteByArticleID(const blog::Context&, std::int64_t articleID) override {
    // Kept as a step of its own, so removing the links of a whole article can be told from
    // removing a list of tags.
    return journal.Record("links.DeleteByArticleID", std::to_string(articleID));
  }
};

// Set does not touch `stored`, so a Get after a Set still returns what the test put there, for any
// article ID.
struct FakeMarkdown : blog::IArticleMarkdownRepository {
  Journal& journal;
  blog::models::OptionalText stored;

  explicit FakeMarkdown(Journal& j) : journal(j) {}

  platform::Result<blog::models::OptionalText> Get(const platform::Context&,
                                                   std::int64_t articleID) override {
    if (blog::Error err = journal.Record("markdown.Get", std::to_string(articleID)))
      return platform::Fail(err);
    return stored;
  }
  platform::Error Set(const platform::Context&, std::int64_t articleID,
                      const blog::models::OptionalText& markdown) override {
    // Absent text is written as "7: none", while present but empty text gives "7: ", which keeps
    // the two cases apart. The parentheses are needed because + binds tighter than ?:.
    return journal.Record("markdown.Set",
                          std::to_string(articleID) + (markdown ? ": " + *markdown : ": none"));
  }
};

// Keeps no revisions: KeepCurrent only leaves its line, which lets a test check that it comes
// before the update that would overwrite the article.
struct FakeRevisions : blog::IArticleRevisionRepository {
  Journal& journal;

  explicit FakeRevisions(Journal& j) : journal(j) {}

  platform::Error KeepCurrent(const platform::Context&, std::int64_t articleID) override {
    return journal.Record("revisions.KeepCurrent", std::to_string(articleID));
  }
  platform::Result<std::vector<blog::models::RevisionSummary>> List(
      const platform::Context&, std::int64_t articleID) override {
    if (blog::Error err = journal.Record("revisions.List", std::to_string(articleID)))
      return platform::Fail(err);
    return std::vector<blog::models::RevisionSummary>{};
  }
  platform::Result<blog::models::Revision> Get(const platform::Context&, std::int64_t articleID,
                                               std::int64_t revisionID) override {
    if (blog::Error err = journal.Record(
            "revisions.Get", std::to_string(articleID) + " " + std::to_string(revisionID)))
      return platform::Fail(err);
    // A default-built revision for any pair of IDs. To test a missing revision, plan a failure for
    // "revisions.Get".
    return blog::models::Revision{};
  }
};

// Behaves as a blog without series: lists are empty and lookups find no row, even after Add. The
// empty detail passed by some calls leaves just the step name in the journal.
struct FakeSeries : blog::ISeriesRepository {
  Journal& journal;
  explicit FakeSeries(Journal& j) : journal(j) {}

  platform::Result<std::vector<blog::models::Series>> GetAll(const platform::Context&) override {
    if (blog::Error err = journal.Record("series.GetAll", "")) return platform::Fail(err);
    return std::vector<blog::models::Series>{};
  }
  platform::Result<blog::models::Series> GetByURL(const platform::Context&,
                                                  std::string_view url) override {
    if (blog::Error err = journal.Record("series.GetByURL", std::string(url)))
      return platform::Fail(err);
    // Both ways out are errors: the planned one if there is one, otherwise no rows. A successful
    // lookup cannot be set up here.
    return platform::Fail(blog::ErrNoRows());
  }
  platform::Result<blog::models::Series> GetByID(const platform::Context&,
                                                 std::int64_t id) override {
    if (blog::Error err = journal.Record("series.GetByID", std::to_string(id)))
      return platform::Fail(err);
    return platform::Fail(blog::ErrNoRows());
  }
  platform::Result<std::int64_t> Add(const platform::Context&,
                                     const blog::models::Series& series) override {
    if (blog::Error err = journal.Record("series.Add", series.URL)) return platform::Fail(err);
    // Always 1 on success, so two series added in one test share an ID.
    return std::int64_t{1};
  }
  platform::Error Delete(const platform::Context&, std::int64_t id) override {
    return journal.Record("series.Delete", std::to_string(id));
  }
  platform::Result<std::optional<blog::models::SeriesPlace>> PlaceOf(const platform::Context&,
                                                                     std::int64_t id) override {
    if (blog::Error err = journal.Record("series.PlaceOf", std::to_string(id)))
      return platform::Fail(err);
    // An empty optional inside a successful result: the article is in no series, which is
    // different from a failed call.
    return std::optional<blog::models::SeriesPlace>();
  }
  platform::Result<std::vector<std::int64_t>> ArticlesInSeries(const platform::Context&) override {
    if (blog::Error err = journal.Record("series.ArticlesInSeries", "")) return platform::Fail(err);
    return std::vector<std::int64_t>{};
  }
  platform::Result<std::optional<std::int64_t>> ArticleAt(
      const platform::Context&, const blog::models::SeriesPlace&) override {
    // Reports every place as free and leaves no line, so a check for a taken place passes here.
    return std::optional<std::int64_t>();
  }
  platform::Error SetPlace(const platform::Context&, std::int64_t id,
                           const std::optional<blog::models::SeriesPlace>&) override {
    // The place itself is not written, so putting an article into a series and taking it out give
    // the same line.
    return journal.Record("series.SetPlace", std::to_string(id));
  }
  platform::Result<std::vector<blog::models::SeriesPart>> PublicParts(const platform::Context&,
                                                                      std::int64_t) override {
    return std::vector<blog::models::SeriesPart>{};
  }
};

// Set only records; it does not remove the article from `without`. A caller that works through
// batches gets ahead by raising afterID, not by the list growing shorter.
struct FakeReading : blog::IArticleReadingRepository {
  Journal& journal;
  std::vector<blog::models::Article> without;  // by id: the articles that have no reading time
  explicit FakeReading(Journal& j) : journal(j) {}

  platform::Error Set(const platform::Context&, std::int64_t articleID,
                      std::int64_t minutes) override {
    return journal.Record("reading.Set",
                          std::to_string(articleID) + ": " + std::to_string(minutes));
  }
  platform::Result<std::vector<blog::models::Article>> WithoutMinutes(const platform::Context&,
                                                                      std::int64_t afterID,
                                                                      std::int64_t limit) override {
    std::vector<blog::models::Article> batch;
    for (const blog::models::Article& a : without) {
      // With IDs 2, 5 and 9, afterID 2 and limit 1 the batch is just 5; the next call with afterID
      // 5 gives 9, and afterID 9 gives an empty batch. std::cmp_less compares signed with unsigned
      // by value, so a negative limit yields nothing instead of turning into a huge number. The
      // list must be in rising ID order, or a caller that continues from the last ID skips
      // articles.
      if (a.ID > afterID && std::cmp_less(batch.size(), limit)) batch.push_back(a);
    }
    return batch;
  }
};

// Follows only the index changes that belong to the writes, by article ID. No text is indexed, so
// a search cannot be answered.
struct FakeSearch : blog::ISearchService {
  Journal& journal;
  explicit FakeSearch(Journal& j) : journal(j) {}

  platform::Error Index(const platform::Context&, const blog::models::Article& article) override {
    return journal.Record("search.Index", std::to_string(article.ID));
  }
  platform::Error Forget(const platform::Context&, std::int64_t articleID) override {
    return journal.Record("search.Forget", std::to_string(articleID));
  }
  // The instance's own index, after a commit: nothing the sequences' journal follows.
  platform::Error CatchUp(const platform::Context&) override { return {}; }
  platform::Result<blog::models::SearchPage> Find(const platform::Context&,
                                                  const blog::models::SearchRequest&) override {
    return platform::Fail(NotFaked());
  }
  platform::Result<std::vector<blog::models::Article>> Related(const platform::Context&,
                                                               std::int64_t,
                                                               std::int64_t) override {
    // Success with no articles, so a page that asks for related ones can still be built.
    return std::vector<blog::models::Article>{};
  }
  platform::Result<std::int64_t> IndexMissing(const platform::Context&, std::stop_token) override {
    return platform::Fail(NotFaked());
  }
  // Returns at once without waiting for the stop token, so a thread that runs it ends immediately.
  void KeepIndex(std::stop_token, std::chrono::milliseconds) override {}
};

// Uploads are recorded by name and later changes by ID; the file bytes handed in are dropped.
struct FakeMedia : blog::IMediaRepository {
  Journal& journal;
  std::vector<blog::models::Media> stored;
  std::int64_t addedID = 9;

  explicit FakeMedia(Journal& j) : journal(j) {}

  platform::Result<std::int64_t> Add(const platform::Context&, const blog::models::Media& m,
                                     std::string_view) override {
    if (blog::Error err = journal.Record("media.Add", m.Name)) return platform::Fail(err);
    return addedID;
  }
  platform::Error Delete(const platform::Context&, std::int64_t id) override {
    return journal.Record("media.Delete", std::to_string(id));
  }
  platform::Result<blog::models::Media> GetBySha256(const platform::Context&,
                                                    std::string_view sha256) override {
    // Recorded without the hash. To act out a repeated upload, put a row with the same Sha256 into
    // `stored`; otherwise the answer is no rows.
    if (blog::Error err = journal.Record("media.GetBySha256")) return platform::Fail(err);
    return test_support::Find(stored, &blog::models::Media::Sha256, sha256);
  }
  platform::Result<std::vector<blog::models::Media>> GetAll(const platform::Context&) override {
    return stored;
  }
  platform::Result<blog::models::MediaFile> GetFile(const platform::Context&,
                                                    std::int64_t id) override {
    auto media = test_support::Find(stored, &blog::models::Media::ID, id);
    // Passes the no-rows error on before the row is used, since `media` holds no value in that
    // case.
    if (!media) return platform::Fail(media.error());
    return blog::models::MediaFile{media->Name, media->MediaType, media->Sha256, ""};
  }
  platform::Result<std::vector<blog::models::Media>> GetByIDs(
      const platform::Context&, std::span<const std::int64_t>) override {
    // The IDs are ignored and the full list comes back, so a test stores just the rows its caller
    // should get.
    return stored;
  }
  platform::Result<std::vector<blog::models::Media>> GetUnprocessed(
      const platform::Context&) override {
    return platform::Fail(NotFaked());
  }
  platform::Error ReplaceFile(const platform::Context&, const blog::models::Media& m,
                              std::string_view) override {
    return journal.Record("media.ReplaceFile", std::to_string(m.ID));
  }
  platform::Error SetVariants(const platform::Context&, std::int64_t id,
                              const std::vector<blog::models::MediaVariantFile>&) override {
    // The number and sizes of the variants are not recorded, and GetVariants keeps returning an
    // empty list afterwards.
    return journal.Record("media.SetVariants", std::to_string(id));
  }
  platform::Result<std::vector<blog::models::MediaVariant>> GetVariants(
      const platform::Context&, std::span<const std::int64_t>) override {
    return std::vector<blog::models::MediaVariant>{};
  }
  platform::Result<blog::models::MediaFile> GetVariantFile(
      const platform::Context&, const blog::models::MediaVariant&) override {
    return platform::Fail(NotFaked());
  }
};

// Takes every upload as it comes, a PNG of 1x1, and records the copies asked for.
struct FakePictures : blog::IPictureService {
  Journal& journal;

  explicit FakePictures(Journal& j) : journal(j) {}

  platform::Result<blog::models::EncodedPicture> Clean(std::string_view bytes) override {
    // The bytes come back unchanged and are never decoded; type and size are fixed, so any text
    // will do as an upload and no upload is refused.
    return blog::models::EncodedPicture{"image/png", 1, 1, std::string(bytes)};
  }
  // Records in the caller's thread at the moment of the call and starts no work, so the line's
  // place in the journal is exact. There is no result to return, so a failure planned for this
  // step is discarded.
  void MakeVariantsSoon(std::int64_t id, std::string) override {
    (void)journal.Record("pictures.MakeVariantsSoon", std::to_string(id));
  }
  platform::Result<std::int64_t> ProcessStored(const platform::Context&, std::stop_token) override {
    return platform::Fail(NotFaked());
  }
};

}  // namespace test_support
