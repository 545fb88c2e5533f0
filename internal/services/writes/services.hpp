#pragma once

#include "internal/interfaces/article_listener.hpp"
#include "internal/interfaces/article_markdown.hpp"
#include "internal/interfaces/article_reading.hpp"
#include "internal/interfaces/article_revision.hpp"
#include "internal/interfaces/audit.hpp"
#include "internal/interfaces/cache.hpp"
#include "internal/interfaces/cache_generation.hpp"
#include "internal/interfaces/env.hpp"
#include "internal/interfaces/media.hpp"
#include "internal/interfaces/pictures.hpp"
#include "internal/interfaces/repositories.hpp"
#include "internal/interfaces/search.hpp"
#include "internal/interfaces/series.hpp"
#include "internal/interfaces/transactions.hpp"

namespace blog::writes {

// What every write sequence's frame (Commit) uses: the transaction the steps join, the
// journal and the cross-instance counter written inside it, the page-data cache emptied after
// it and the configuration that sets how much of the cache goes.
struct CommitServices {
  ITransactions& transactions;
  IAuditRepository& audit;
  ICacheGeneration& generation;
  ICache& cache;
  const IEnv& env;
};

// What the article writes read and write, besides their frame.
struct ArticleServices {
  CommitServices commit;
  IArticleRepository& articles;
  ITagRepository& tags;
  IArticleTagRepository& links;
  IArticleMarkdownRepository& markdown;
  ISearchService& search;
  IArticleRevisionRepository& revisions;
  ISeriesRepository& series;
  IArticleReadingRepository& reading;
  // Told of each committed article write (the fediverse's publishing); none when null.
  IArticleListener* listener = nullptr;
};

struct TagServices {
  CommitServices commit;
  ITagRepository& tags;
};

struct SeriesServices {
  CommitServices commit;
  ISeriesRepository& series;
};

struct MediaServices {
  CommitServices commit;
  IMediaRepository& media;
  IPictureService& pictures;
};

}  // namespace blog::writes
