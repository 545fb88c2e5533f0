/*
 * Keeps a Xapian index behind an interface that shows none of the library's types. A write runs
 * the caller's changes in one transaction on the single writable database, then raises a commit
 * counter. Each read borrows a database handle from a pool, reopens it if the counter has moved
 * since its last use, and runs a callback on it. Queries are translated from the caller's tree
 * first, and library exceptions raised inside a read or a write are turned into errors there.
 */
#include "internal/platform/search_index/index.hpp"

#include <xapian.h>

#include <string_view>

namespace platform::search_index {

namespace {

constexpr std::string_view kKeyPrefix = "Q";

// The term that identifies a document: key "42" becomes "Q42". Put, Remove, MoreLike and Keys all
// rely on this one form.
std::string KeyTerm(std::string_view key) { return std::string(kKeyPrefix) + std::string(key); }

Error LibraryError(std::string_view doing, const Xapian::Error& e) {
  return Error("search index: " + std::string(doing) + ": " + e.get_type() + ": " + e.get_msg());
}

// Translates the tree from the leaves up: the children are built first, then joined by the
// operator of their parent.
Xapian::Query Build(const Query& q) {
  using Op = Query::Op;
  std::vector<Xapian::Query> children;
  children.reserve(q.children.size());
  for (const Query& c : q.children) children.push_back(Build(c));
  switch (q.op) {
    case Op::Nothing:
      return Xapian::Query::MatchNothing;
    case Op::Term:
      return Xapian::Query(q.term);
    // The matching terms are weighed together as if they were one term, which is the library's
    // default for a wildcard. An `expand` of 0 sets no limit.
    case Op::Prefix:
      return Xapian::Query(Xapian::Query::OP_WILDCARD, q.term, q.expand,
                           Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
    // The window is as long as the phrase itself, so the terms must stand side by side and in
    // order.
    case Op::Phrase:
      return Xapian::Query(Xapian::Query::OP_PHRASE, q.terms.begin(), q.terms.end(),
                           static_cast<Xapian::termcount>(q.terms.size()));
    case Op::And:
      return Xapian::Query(Xapian::Query::OP_AND, children.begin(), children.end());
    case Op::Or:
      return Xapian::Query(Xapian::Query::OP_OR, children.begin(), children.end());
    case Op::AndNot:
    case Op::AndMaybe:
    case Op::Filter: {
      // The step past the first child below needs at least one child to be there.
      if (children.empty()) return Xapian::Query::MatchNothing;
      // The library's operators take two sides here, so all children after the first are joined by
      // OR: AndNot of a, b and c becomes a AND_NOT (b OR c). With a single child there is no other
      // side, and that child stands alone.
      Xapian::Query rest(Xapian::Query::OP_OR, children.begin() + 1, children.end());
      if (children.size() == 1) return children.front();
      const auto op = q.op == Op::AndNot     ? Xapian::Query::OP_AND_NOT
                      : q.op == Op::AndMaybe ? Xapian::Query::OP_AND_MAYBE
                                             : Xapian::Query::OP_FILTER;
      return Xapian::Query(op, children.front(), rest);
    }
    case Op::Scale:
      if (children.empty()) return Xapian::Query::MatchNothing;
      return Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT, children.front(), q.factor);
  }
  return Xapian::Query::MatchNothing;
}

// Counts the comma-separated items of one value slot over the documents it is shown.
class ListCountSpy final : public Xapian::MatchSpy {
 public:
  ListCountSpy(unsigned slot, std::map<std::string, std::uint64_t>& counts)
      : slot_(slot), counts_(counts) {}
  void operator()(const Xapian::Document& doc, double) override {
    const std::string list = doc.get_value(slot_);
    std::string_view rest = list;
    // Empty items are skipped: "a,,b," counts a and b once each. The last item has no comma after
    // it, and the loop ends there.
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      if (!item.empty()) ++counts_[std::string(item)];
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }

 private:
  unsigned slot_;
  std::map<std::string, std::uint64_t>& counts_;
};

// Keeps key terms out of the expansion, since such a term belongs to one document and would lead
// to no other. It holds a reference to the caller's function, so it must not outlive the call that
// made it.
class TermDecider final : public Xapian::ExpandDecider {
 public:
  explicit TermDecider(const std::function<bool(std::string_view)>& use) : use_(use) {}
  bool operator()(const std::string& term) const override {
    return !term.starts_with(kKeyPrefix) && use_(term);
  }

 private:
  const std::function<bool(std::string_view)>& use_;
};

class LibraryWriter final : public Writer {
 public:
  explicit LibraryWriter(Xapian::WritableDatabase& db) : db_(db) {}
  // Terms that are empty or too long are left out one by one, so that a single odd word doesn't
  // fail the whole write.
  void Put(std::string_view key, const Document& document) override {
    Xapian::Document doc;
    for (const Document::Posting& p : document.Postings()) {
      if (p.term.empty() || p.term.size() > kMaxTermBytes) continue;
      if (p.position > 0)
        doc.add_posting(p.term, p.position, p.weight);
      else
        doc.add_term(p.term, p.weight);
    }
    for (const std::string& t : document.BooleanTerms()) {
      if (!t.empty() && t.size() <= kMaxTermBytes) doc.add_boolean_term(t);
    }
    for (const auto& [slot, value] : document.Values()) doc.add_value(slot, value);
    doc.set_data(document.Data());
    const std::string keyTerm = KeyTerm(key);
    // The key goes in as a boolean term, which adds nothing to the weights. The replacement below
    // finds the earlier document by this same term, and adds a new one when there is none.
    doc.add_boolean_term(keyTerm);
    db_.replace_document(keyTerm, doc);
    for (const std::string& w : document.Spellings()) {
      if (!w.empty() && w.size() <= kMaxTermBytes) db_.add_spelling(w);
    }
  }
  void Remove(std::string_view key) override { db_.delete_document(KeyTerm(key)); }
  void SetMetadata(std::string_view name, std::string_view value) override {
    db_.set_metadata(std::string(name), std::string(value));
  }

 private:
  // The library refuses longer terms.
  static constexpr std::size_t kMaxTermBytes = 240;
  Xapian::WritableDatabase& db_;
};

}  // namespace

// The state shared by all calls on one Index. `writeMu` guards the writer, and `readersMu` guards
// only the list of idle readers, so searches don't wait for each other while they run. A reader is
// out of the list while in use and thus serves one call at a time; the list grows to as many
// readers as were ever needed at once.
struct Index::Library {
  struct Reader {
    Xapian::Database db;
    std::uint64_t seen = 0;
  };

  explicit Library(Xapian::WritableDatabase w, std::string dir)
      : writer(std::move(w)), directory(std::move(dir)) {}

  std::mutex writeMu;
  Xapian::WritableDatabase writer;
  const std::string directory;
  std::atomic<std::uint64_t> commits{0};
  std::mutex readersMu;
  std::vector<std::unique_ptr<Reader>> idle;

  // A reader that sees every commit so far, handed back when `use` is done. A reader that a
  // later commit outran is reopened and the search tried once more.
  template <class T>
  Result<T> Read(std::string_view doing, const std::function<T(Xapian::Database&)>& use) {
    std::unique_ptr<Reader> reader;
    {
      std::lock_guard lock(readersMu);
      if (!idle.empty()) {
        reader = std::move(idle.back());
        idle.pop_back();
      }
    }
    try {
      if (!reader) reader = std::make_unique<Reader>(Reader{Xapian::Database(directory), 0});
      for (int attempt = 0;; ++attempt) {
        // The counter is read before the reopening. A commit that lands between the two leaves
        // `seen` too low, which costs one more reopening next time; in the other order that commit
        // could be missed.
        const std::uint64_t now = commits.load();
        if (reader->seen != now) {
          reader->db.reopen();
          reader->seen = now;
        }
        try {
          T out = use(reader->db);
          // Only a reader whose call succeeded goes back to the list; after an error that leaves
          // this function it is destroyed with its pointer.
          std::lock_guard lock(readersMu);
          idle.push_back(std::move(reader));
          return out;
        } catch (const Xapian::DatabaseModifiedError&) {
          if (attempt > 0) throw;
          reader->seen = 0;
        }
      }
    } catch (const Xapian::Error& e) {
      return Fail(LibraryError(doing, e));
    }
  }
};

Index::Index(std::string directory, std::unique_ptr<Library> library)
    : directory_(std::move(directory)), library_(std::move(library)) {}

// Defined here because destroying the pointer needs the complete Library type, which the header
// only declares.
Index::~Index() = default;

Result<std::unique_ptr<Index>> Index::Open(const std::string& directory, bool create) {
  try {
    Xapian::WritableDatabase db(directory, create ? Xapian::DB_CREATE_OR_OVERWRITE
                                                  : Xapian::DB_OPEN | Xapian::DB_BACKEND_GLASS);
    // A directory without an index is no index, not an empty one.
    auto library = std::make_unique<Library>(std::move(db), directory);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Index>(new Index(directory, std::move(library)));
  } catch (const Xapian::Error& e) {
    return Fail(LibraryError("opening " + directory, e));
  }
}

// The lock is held while `changes` runs, so `changes` must not call Write on the same index: the
// mutex is not recursive and the call would never return.
Error Index::Write(const std::function<Error(Writer&)>& changes) {
  std::lock_guard lock(library_->writeMu);
  Xapian::WritableDatabase& db = library_->writer;
  try {
    db.begin_transaction();
    LibraryWriter writer(db);
    if (Error err = changes(writer)) {
      db.cancel_transaction();
      return err;
    }
    db.commit_transaction();
  } catch (const Xapian::Error& e) {
    Error err = LibraryError("writing " + directory_, e);
    try {
      db.cancel_transaction();
    } catch (const Xapian::Error&) {
      // No transaction was open any more: the failure came from the commit itself.
    }
    return err;
  }
  // Raised only after the commit, so a reader that sees the new number and reopens is sure to find
  // the changes.
  library_->commits.fetch_add(1);
  return {};
}

Result<std::string> Index::Metadata(std::string_view name) const {
  return library_->Read<std::string>(
      "reading metadata", [&](Xapian::Database& db) { return db.get_metadata(std::string(name)); });
}

Result<Matches> Index::Search(const Query& query, const SearchOptions& options) const {
  const Xapian::Query q = Build(query);
  return library_->Read<Matches>("searching", [&](Xapian::Database& db) {
    Xapian::Enquire enquire(db);
    enquire.set_query(q);
    if (options.tieSlot) enquire.set_sort_by_relevance_then_value(*options.tieSlot, true);
    // Built inside the callback because Read may run it twice: a second attempt must not add to
    // the facets of the first.
    Matches out;
    std::optional<ListCountSpy> spy;
    if (options.facetSlot) {
      spy.emplace(*options.facetSlot, out.facets);
      enquire.add_matchspy(&*spy);
    }
    // Every match is counted, so that the total and the facets are exact.
    const Xapian::MSet mset =
        enquire.get_mset(static_cast<Xapian::doccount>(options.offset),
                         static_cast<Xapian::doccount>(options.limit), db.get_doccount());
    out.total = mset.get_matches_estimated();
    // Fetching a document's data can still read from the database, so the matches are copied out
    // here, while the reader is held and Read can catch a failure.
    for (auto it = mset.begin(); it != mset.end(); ++it) {
      out.items.push_back({it.get_document().get_data(), it.get_weight()});
    }
    // The spy is destroyed before `enquire`, which holds a bare pointer to it, so the pointer is
    // taken out first.
    enquire.clear_matchspies();
    return out;
  });
}

Result<bool> Index::HasPrefix(std::string_view prefix) const {
  return library_->Read<bool>("reading terms", [&](Xapian::Database& db) {
    const std::string p(prefix);
    // The iteration covers just the terms with this prefix, so it is at its end from the start
    // when there are none.
    return db.allterms_begin(p) != db.allterms_end(p);
  });
}

Result<std::string> Index::SpellingSuggestion(std::string_view word) const {
  return library_->Read<std::string>("suggesting a spelling", [&](Xapian::Database& db) {
    // The 2 is the greatest edit distance allowed: "serch" is one edit away from "search".
    return db.get_spelling_suggestion(std::string(word), 2);
  });
}

Result<std::vector<Match>> Index::MoreLike(
    std::string_view key, std::uint64_t limit, std::uint64_t terms,
    const std::function<bool(std::string_view)>& useTerm) const {
  const std::string keyTerm = KeyTerm(key);
  return library_->Read<std::vector<Match>>("finding similar documents", [&](Xapian::Database& db) {
    std::vector<Match> out;
    Xapian::PostingIterator own = db.postlist_begin(keyTerm);
    // No document carries this key, so there is nothing to compare with.
    if (own == db.postlist_end(keyTerm)) return out;
    Xapian::RSet rset;
    // The document is marked as the one relevant example, and the library ranks its terms by how
    // well they tell it from the rest.
    rset.add_document(*own);
    Xapian::Enquire enquire(db);
    const TermDecider decider(useTerm);
    const Xapian::ESet eset =
        enquire.get_eset(static_cast<Xapian::termcount>(terms), rset, &decider);
    std::vector<Xapian::Query> chosen;
    for (auto it = eset.begin(); it != eset.end(); ++it) chosen.emplace_back(*it);
    if (chosen.empty()) return out;
    // Any chosen term is enough for a match, and the key term shuts out the document itself: for
    // key "42" and terms a and b, (a OR b) AND_NOT Q42.
    enquire.set_query(Xapian::Query(
        Xapian::Query::OP_AND_NOT,
        Xapian::Query(Xapian::Query::OP_OR, chosen.begin(), chosen.end()), Xapian::Query(keyTerm)));
    const Xapian::MSet mset = enquire.get_mset(0, static_cast<Xapian::doccount>(limit), 0, &rset);
    for (auto it = mset.begin(); it != mset.end(); ++it) {
      out.push_back({it.get_document().get_data(), it.get_weight()});
    }
    return out;
  });
}

Result<std::uint64_t> Index::DocumentCount() const {
  return library_->Read<std::uint64_t>("counting documents",
                                       [](Xapian::Database& db) { return db.get_doccount(); });
}

// Lists the terms that begin with the key prefix and cuts it off again, so "Q42" gives "42". The
// keys come in the byte order of the terms.
Result<std::vector<std::string>> Index::Keys() const {
  return library_->Read<std::vector<std::string>>("listing documents", [](Xapian::Database& db) {
    std::vector<std::string> keys;
    for (auto it = db.allterms_begin(std::string(kKeyPrefix));
         it != db.allterms_end(std::string(kKeyPrefix)); ++it) {
      keys.push_back((*it).substr(kKeyPrefix.size()));
    }
    return keys;
  });
}

}  // namespace platform::search_index
