#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/search_index/document.hpp"
#include "internal/platform/search_index/query.hpp"

namespace platform::search_index {

// The changes of one write: documents put under a key (replacing the one it had), keys
// removed, metadata set. Nothing is visible until the whole write is committed.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual void Put(std::string_view key, const Document& document) = 0;
  virtual void Remove(std::string_view key) = 0;
  virtual void SetMetadata(std::string_view name, std::string_view value) = 0;
};

struct Match {
  std::string data;  // the document's stored data
  double weight = 0;
};

struct SearchOptions {
  std::uint64_t offset = 0;
  std::uint64_t limit = 10;
  // Counts, over every match, the comma-separated items of this value slot.
  std::optional<unsigned> facetSlot;
  // Matches of equal weight come in the descending order of this value slot.
  std::optional<unsigned> tieSlot;
};

struct Matches {
  std::vector<Match> items;
  std::uint64_t total = 0;
  std::map<std::string, std::uint64_t> facets;  // item of the facet slot -> matches with it
};

// Terms the caller adds must not begin with 'Q': the index keeps the documents' keys as terms
// with that prefix.
//
// One on-disk index in a directory of its own: one writer at a time, any number of concurrent
// searches, each of which sees every write committed before it began. Failures of the library
// (a corrupt file, a full disk) come back as errors; a failed write leaves the committed
// index as it was.
class Index {
 public:
  // Opens the index in `directory`; with `create`, makes a new empty one there instead
  // (replacing what was there). An unreadable or corrupt index is an error.
  static Result<std::unique_ptr<Index>> Open(const std::string& directory, bool create);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  const std::string& Directory() const { return directory_; }

  // Runs `changes` and commits them as one; an error (or a library failure) commits nothing.
  Error Write(const std::function<Error(Writer&)>& changes);

  Result<std::string> Metadata(std::string_view name) const;
  Result<Matches> Search(const Query& query, const SearchOptions& options) const;
  // Whether any document holds a term that begins with `prefix`.
  Result<bool> HasPrefix(std::string_view prefix) const;
  // The word of the spelling dictionary closest to `word`; empty when none is close.
  Result<std::string> SpellingSuggestion(std::string_view word) const;
  // Relevance feedback: up to `limit` documents most like the one under `key`, without it,
  // judged by its best `terms` terms that `useTerm` accepts. None when no document has the key.
  Result<std::vector<Match>> MoreLike(std::string_view key, std::uint64_t limit,
                                      std::uint64_t terms,
                                      const std::function<bool(std::string_view)>& useTerm) const;
  Result<std::uint64_t> DocumentCount() const;
  // The keys of every document.
  Result<std::vector<std::string>> Keys() const;

 private:
  struct Library;
  Index(std::string directory, std::unique_ptr<Library> library);

  const std::string directory_;
  std::unique_ptr<Library> library_;
};

}  // namespace platform::search_index
