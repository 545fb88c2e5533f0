#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/interfaces/imports.hpp"
#include "internal/models/article.hpp"
#include "internal/models/media.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::writes {

struct ImportServices {
  CommitServices commit;
  IArticleRepository& articles;
  ITagRepository& tags;
  IArticleTagRepository& links;
  ISearchService& search;
  IMediaRepository& media;
  IImportRepository& imports;
};

// A tag of an imported article, found by its slug or added, and the paths of its archive on
// the other blog.
struct ImportedTag {
  std::string url;
  std::string name;
  std::vector<std::string> oldPaths;
};

// A picture that the article shows: stored in the media library (unless the same bytes are
// there) and every occurrence of `address` in the article's text and image replaced by its
// address in the library.
struct ImportedPicture {
  std::string address;
  models::Media media;  // without its id
  std::string bytes;
};

struct ImportedArticle {
  std::string item;  // the id in the export ("post:123")
  models::Article article;
  std::vector<ImportedTag> tags;
  std::vector<std::string> oldPaths;  // as old_address::Key gives them
  std::vector<ImportedPicture> pictures;
};

struct ImportedOutcome {
  bool added = false;  // false: the item had been imported before, and nothing was written
  std::string url;     // the slug it has, with a suffix when another article had it
  std::int64_t tagsAdded = 0;
  std::int64_t mediaAdded = 0;
  std::int64_t redirectsAdded = 0;
};

// Writes a batch of articles of the export of `source` in one transaction, with a journal row
// "article.import" for each new one, and empties the cache after it. An item imported before
// is passed over, so that an import cut short can run again; a slug another article has gets
// "-2" (or the next free number). Old paths another row already has are kept as they were.
platform::Result<std::vector<ImportedOutcome>> ImportArticles(
    const ImportServices& services, const platform::Context& ctx, const Actor& actor,
    const std::string& source, const std::vector<ImportedArticle>& batch);

}  // namespace blog::writes
