/*
 * Keeps a local full-text index in step with the articles in the database. Prepare opens the
 * folder that the "current" file names, or builds a new one, and both ways then replay the change
 * log through ApplyChanges; CatchUp runs the same replay later. Articles reach the index through
 * PutArticles, which rereads them and decides between storing and removing, so applying a change
 * twice gives the same result. catchUpMu_ is held for the whole of Prepare or CatchUp, while mu_
 * covers just the pointer, so Current() does not wait for a rebuild.
 */
#include "internal/services/search/index_store.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "internal/platform/log/log.hpp"
#include "internal/services/search/article_document.hpp"
#include "internal/services/search/searchable.hpp"

namespace blog::search {

namespace {

namespace fs = std::filesystem;
using platform::Context;
using platform::Error;
using platform::search_index::Index;

// The layout of the documents and terms: an index of another layout is rebuilt.
constexpr std::string_view kFormat = "1";
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kDatabaseKey = "database";
constexpr std::string_view kChangeKey = "change";
constexpr std::string_view kCurrentFile = "current";
constexpr std::string_view kFolderPrefix = "index-";

// Articles read per statement, and indexed per commit, while rebuilding.
constexpr std::int64_t kReadBatch = 250;
// Tested after each read batch, so a commit can hold more: 1999 waiting articles and a full read
// of 250 make 2249.
constexpr std::size_t kWriteBatch = 2000;
// Changes applied per commit while catching up.
constexpr std::int64_t kChangeBatch = 500;

// A missing or empty file gives an empty name, which Prepare takes as having no index.
std::string ReadCurrent(const fs::path& directory) {
  std::ifstream in(directory / kCurrentFile);
  std::string name;
  std::getline(in, name);
  return name;
}

// Writes the name to a file beside the real one and renames it over that, so a failed write leaves
// the old name in place. The inner block closes the stream before the rename.
Error WriteCurrent(const fs::path& directory, const std::string& name) {
  const fs::path next = directory / (std::string(kCurrentFile) + ".new");
  {
    std::ofstream out(next, std::ios::trunc);
    out << name << '\n';
    out.flush();
    if (!out) return Error("search index: cannot write " + next.string());
  }
  std::error_code ec;
  fs::rename(next, directory / kCurrentFile, ec);
  if (ec)
    return Error("search index: cannot replace " + (directory / kCurrentFile).string() + ": " +
                 ec.message());
  return {};
}

// Every index folder but the live one: left by a rebuild that did not finish, or replaced.
void RemoveOtherFolders(const fs::path& directory, const std::string& live) {
  // Errors are passed over: a folder that could not be removed is tried again the next time this
  // runs.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(directory, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(kFolderPrefix) && name != live) fs::remove_all(e.path(), ec);
  }
}

// Text with anything but digits counts as 0, as does empty text, so the replay then starts from
// the beginning: "17" gives 17, "1x" gives 0.
std::uint64_t ParseChange(const std::string& text) {
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// The documents of the articles, with their tags; the articles readers may not find are
// removed instead.
Error PutArticles(ISearchRepository& repository, const Context& ctx,
                  platform::search_index::Writer& writer, const std::vector<std::int64_t>& ids) {
  auto articles = repository.GetByIDs(ctx, ids);
  if (!articles) return articles.error();
  std::vector<std::int64_t> shown;
  for (const models::Article& a : *articles) {
    if (IsSearchable(a)) shown.push_back(a.ID);
  }
  // Tags are read just for the articles that will be stored.
  auto links = repository.GetTagsByArticleIDs(ctx, shown);
  if (!links) return links.error();
  std::map<std::int64_t, std::vector<models::Tag>> tags;
  for (auto& [id, tag] : *links) tags[id].push_back(std::move(tag));
  std::set<std::int64_t> put;
  for (const models::Article& a : *articles) {
    if (!IsSearchable(a)) continue;
    writer.Put(ArticleKey(a.ID), ArticleDocument(a, tags[a.ID]));
    put.insert(a.ID);
  }
  // Covers both the hidden articles and the IDs the repository returned nothing for. With ids 4, 7
  // and 9, where 7 is hidden and 9 is gone, 4 is put and 7 and 9 are removed.
  for (std::int64_t id : ids) {
    if (!put.contains(id)) writer.Remove(ArticleKey(id));
  }
  return {};
}

}  // namespace

IndexStore::IndexStore(std::string directory, std::shared_ptr<ISearchRepository> repository)
    : directory_(std::move(directory)), repository_(std::move(repository)) {}

// The caller's copy of the pointer keeps its index object alive even if Install replaces it
// meanwhile.
std::shared_ptr<const Index> IndexStore::Current() const {
  std::lock_guard lock(mu_);
  return current_;
}

// The caller must hold catchUpMu_, which guards applied_; mu_ is taken just for the pointer that
// Current() reads.
void IndexStore::Install(std::shared_ptr<Index> index, std::uint64_t applied) {
  {
    std::lock_guard lock(mu_);
    current_ = std::move(index);
  }
  applied_ = applied;
}

void IndexStore::Prepare(const Context& ctx, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  std::lock_guard lock(catchUpMu_);
  auto database = repository_->DatabaseName(ctx);
  // Carries the error of whichever call failed, so one check below serves both.
  auto latest = database ? repository_->LatestChange(ctx) : platform::Fail(database.error());
  if (!latest) {
    if (!failing_) {
      platform::log::Print("search index: the database's change log cannot be read: " +
                           latest.error().Text());
    }
    failing_ = true;
    return;
  }
  // The log could be read, so the next failure is again the first of its run and gets its line.
  failing_ = false;
  const fs::path directory(directory_);
  const std::string live = ReadCurrent(directory);
  std::string why;
  if (live.empty()) {
    why = "there was none";
  } else if (auto index = Index::Open((directory / live).string(), false); !index) {
    why = "it could not be read (" + index.error().Text() + ")";
  } else {
    const auto format = (*index)->Metadata(kFormatKey);
    const auto built = (*index)->Metadata(kDatabaseKey);
    const auto change = (*index)->Metadata(kChangeKey);
    if (!format || !built || !change) {
      why = "it could not be read";
    } else if (*format != kFormat) {
      why = "it was of another layout";
    } else if (*built != *database) {
      // Such an index would miss changes: at 120 with the database at 100, replaying after 120
      // would pass over the new changes 101 to 120.
      why = "it was built from another database";
    } else if (ParseChange(*change) > *latest) {
      why = "it was ahead of the database";
    } else {
      // Installed before catching up, so searches are answered from the older content while the
      // changes are applied.
      Install(std::shared_ptr<Index>(std::move(*index)), ParseChange(*change));
      RemoveOtherFolders(directory, live);
      if (ApplyChanges(ctx)) return;  // logged
      // Runs after the change log, or articles that the log accounts for would be counted as
      // written past it.
      if (Error err = Reconcile(ctx)) {
        platform::log::Print("search index: comparing it with the database failed: " + err.Text());
      }
      return;
    }
  }
  std::int64_t indexed = 0;
  if (Error err = Rebuild(ctx, stop, *database, indexed)) {
    // When the replay at the end of Rebuild fails, ApplyChanges has already written its line and
    // set failing_, so a second line is held back here.
    if (!failing_)
      platform::log::Print("search index: rebuilding from the database failed: " + err.Text());
    failing_ = true;
    return;
  }
  if (live.empty() && indexed == 0) return;  // a new installation: nothing worth a line
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  platform::log::Print("search index: " + why + "; rebuilt from the database in " +
                       std::to_string(ms) + " ms, " + std::to_string(indexed) + " articles");
}

Error IndexStore::Rebuild(const Context& ctx, std::stop_token stop, const std::string& databaseName,
                          std::int64_t& indexed) {
  // Changes after this number are applied once the index is live; the ones before it are in
  // the articles read below.
  auto snapshot = repository_->LatestChange(ctx);
  if (!snapshot) return snapshot.error();
  const fs::path directory(directory_);
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) return Error("cannot make " + directory.string() + ": " + ec.message());
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // A new folder named by the time in milliseconds, so the live index is not written to during the
  // build.
  const std::string folder = std::string(kFolderPrefix) + std::to_string(stamp);
  auto opened = Index::Open((directory / folder).string(), true);
  if (!opened) return opened.error();
  std::shared_ptr<Index> index(std::move(*opened));

  std::int64_t after = 0;
  std::vector<std::int64_t> pending;
  // Only IDs are kept between commits; PutArticles reads the articles again, so one hidden since
  // the first read is left out.
  const auto flush = [&]() -> Error {
    Error err = index->Write([&](platform::search_index::Writer& w) {
      return PutArticles(*repository_, ctx, w, pending);
    });
    pending.clear();
    return err;
  };
  for (;;) {
    // Looked at once per read batch. Stopping here leaves "current" untouched, and the unfinished
    // folder goes at a later RemoveOtherFolders.
    if (stop.stop_requested()) return Error("stopped");
    auto batch = repository_->GetArticlesAfter(ctx, after, kReadBatch);
    if (!batch) return batch.error();
    if (batch->empty()) break;
    for (const models::Article& a : *batch) {
      if (!IsSearchable(a)) continue;
      pending.push_back(a.ID);
      ++indexed;
    }
    // Taken from the whole batch, hidden articles included, or a batch with none to index would be
    // read forever. It relies on the batches coming in ascending order of ID.
    after = batch->back().ID;
    if (pending.size() >= kWriteBatch) {
      if (Error err = flush()) return err;
    }
  }
  if (Error err = flush()) return err;
  // Written after all the articles, with the change number taken before the first was read, so the
  // replay covers what changed during the build.
  if (Error err = index->Write([&](platform::search_index::Writer& w) {
        w.SetMetadata(kFormatKey, kFormat);
        w.SetMetadata(kDatabaseKey, databaseName);
        w.SetMetadata(kChangeKey, std::to_string(*snapshot));
        return Error{};
      })) {
    return err;
  }
  // The order matters: "current" names the folder once it is complete, then searches move to it,
  // and only then are the other folders deleted. Deleting earlier could leave "current" naming a
  // folder that is gone.
  if (Error err = WriteCurrent(directory, folder)) return err;
  Install(std::move(index), *snapshot);
  RemoveOtherFolders(directory, folder);
  return ApplyChanges(ctx);
}

// Compares which articles are present, not their text. With 1, 2 and 3 in the index, and 1 shown,
// 2 hidden and 4 shown in the database, 2 and 4 differ and 3 is left in held: one added, two
// removed.
Error IndexStore::Reconcile(const Context& ctx) {
  const std::shared_ptr<Index> index = [&] {
    std::lock_guard lock(mu_);
    return current_;
  }();
  auto keys = index->Keys();
  if (!keys) return keys.error();
  auto states = repository_->GetSearchStates(ctx);
  if (!states) return states.error();
  std::set<std::string> held(keys->begin(), keys->end());
  std::vector<std::int64_t> differ;
  std::size_t added = 0;
  for (const models::Article& a : *states) {
    // The erase is also the lookup; what remains in held after the loop are keys with no article
    // in the database.
    const bool indexed = held.erase(ArticleKey(a.ID)) > 0;
    if (IsSearchable(a) == indexed) continue;
    differ.push_back(a.ID);
    if (!indexed) ++added;
  }
  // Must be worked out before the loop below appends the leftover keys to differ, or they would
  // count twice.
  const std::size_t removed = differ.size() - added + held.size();
  for (const std::string& gone : held) {
    std::int64_t id = 0;
    // Reads the ID back from the key, "42" giving 42, which needs ArticleKey to write plain
    // decimal digits.
    for (char c : gone) id = id * 10 + (c - '0');
    differ.push_back(id);
  }
  // 4500 differences make three commits, of 2000, 2000 and 500. The stored change number is not
  // touched, since these articles do not come from the log.
  for (std::size_t at = 0; at < differ.size(); at += kWriteBatch) {
    const std::vector<std::int64_t> batch(
        differ.begin() + static_cast<std::ptrdiff_t>(at),
        differ.begin() + static_cast<std::ptrdiff_t>(std::min(differ.size(), at + kWriteBatch)));
    if (Error err = index->Write([&](platform::search_index::Writer& w) {
          return PutArticles(*repository_, ctx, w, batch);
        })) {
      return err;
    }
  }
  if (!differ.empty()) {
    platform::log::Print("search index: " + std::to_string(added) +
                         " articles written past the change log indexed, " +
                         std::to_string(removed) + " removed");
  }
  return {};
}

// Waits while Prepare or another catch-up is running.
Error IndexStore::CatchUp(const Context& ctx) {
  std::lock_guard lock(catchUpMu_);
  return ApplyChanges(ctx);
}

// The caller must hold catchUpMu_, as applied_ and failing_ are used without mu_.
Error IndexStore::ApplyChanges(const Context& ctx) {
  const std::shared_ptr<Index> index = [&] {
    std::lock_guard lock(mu_);
    return current_;
  }();
  // With no index yet there is nothing to update, and this counts as success; building one is left
  // to Prepare.
  if (!index) return {};
  for (;;) {
    auto changes = repository_->GetChanges(ctx, applied_, kChangeBatch);
    Error err = changes ? Error{} : changes.error();
    if (!err && changes->ArticleIDs.empty()) break;
    if (!err) {
      // An article changed several times in a batch is read once: 7, 3, 7 becomes 3, 7.
      std::vector<std::int64_t> ids = changes->ArticleIDs;
      std::ranges::sort(ids);
      ids.erase(std::ranges::unique(ids).begin(), ids.end());
      err = index->Write([&](platform::search_index::Writer& w) {
        if (Error e = PutArticles(*repository_, ctx, w, ids)) return e;
        // Set in the same Write as the articles and after them, so the stored number does not run
        // ahead of the content it stands for.
        w.SetMetadata(kChangeKey, std::to_string(changes->Latest));
        return Error{};
      });
    }
    if (err) {
      if (!failing_) {
        platform::log::Print("search index: keeping it in step failed, it answers as it was: " +
                             err.Text());
      }
      failing_ = true;
      return err;
    }
    // Moves on only after a successful write, so a failed batch is asked for again by the next
    // call.
    applied_ = changes->Latest;
  }
  failing_ = false;
  return {};
}

}  // namespace blog::search
