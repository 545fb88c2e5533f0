/*
 * Answers a reader's search, and finds related articles, from the search index, then loads the
 * articles from the repository. Finder tries queries in turn until one finds something: the text
 * as typed, its other layout, any one of its words, and last its corrected spelling. Fill turns
 * the winning matches into a page with facets, snippets and tags, in the index's order. Articles
 * are read after the ranking, so those gone or no longer searchable drop out of the page while the
 * total still counts them.
 */
#include "internal/services/search/index_search.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "internal/platform/text/utf8.hpp"
#include "internal/platform/words/plain_text.hpp"
#include "internal/services/search/article_document.hpp"
#include "internal/services/search/layout.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/reader_query.hpp"
#include "internal/services/search/searchable.hpp"
#include "internal/services/search/snippet.hpp"
#include "internal/services/search/stems.hpp"
#include "internal/services/search/terms.hpp"

namespace blog::search {

namespace {

using platform::Context;
using platform::Result;
using platform::search_index::Index;
using platform::search_index::Matches;
using platform::search_index::Query;

// Terms of an article that relevance feedback picks its related articles by.
constexpr std::uint64_t kFeedbackTerms = 40;

// Reads a decimal id from an article's stored data or a tag facet: "42" gives 4, then 4 * 10 + 2 =
// 42. It counts on digits only, as ArticleDocument writes them; empty text gives 0.
std::int64_t IDOf(const std::string& data) {
  std::int64_t id = 0;
  for (char c : data) id = id * 10 + (c - '0');
  return id;
}

// The text with each word the index does not hold replaced by the closest word of the
// spelling dictionary; empty when no word was replaced.
Result<std::string> Corrected(const Index& index, const ReaderQuery& q, std::string_view text) {
  std::vector<const QueryItem*> words;
  for (const auto* items : {&q.required, &q.optional}) {
    for (const QueryItem& item : *items) {
      if (!item.word.empty()) words.push_back(&item);
    }
  }
  // Going from the last word to the first keeps the byte offsets of the words still to come valid,
  // whatever the length of a replacement.
  std::ranges::sort(words,
                    [](const QueryItem* a, const QueryItem* b) { return a->begin > b->begin; });
  std::string out(text);
  bool changed = false;
  for (const QueryItem* item : words) {
    // Known when the word's stem begins a term, as the search finds it.
    auto known = index.HasPrefix(terms::Stem(item->stems.front()));
    if (!known) return platform::Fail(known.error());
    if (*known) continue;
    auto suggestion = index.SpellingSuggestion(item->word);
    if (!suggestion) return platform::Fail(suggestion.error());
    if (suggestion->empty() || *suggestion == item->word) continue;
    out.replace(item->begin, item->end - item->begin, *suggestion);
    changed = true;
  }
  return changed ? out : std::string();
}

// Splitting a whole long body into words for every result would cost most of a search's
// time: the best passage is looked for in this many bytes of the article's HTML, from the end
// of the tag before the first place where a query stem begins, as written in lower case,
// capitalised or in capitals, a little before it.
constexpr std::size_t kSnippetRegionBytes = 3000;
constexpr std::size_t kSnippetLeadBytes = 400;

// Capitalises the first character, or each one with `all`, by subtracting 0x20, the distance
// between the cases in a-z and а-я: "go" becomes "Go" or "GO". Other characters, ё among them,
// stay as they are, and bytes that are not valid UTF-8 are copied unchanged.
std::string WithCase(std::string_view stem, bool all) {
  std::string out;
  bool first = true;
  for (std::string_view rest = stem; !rest.empty();) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(rest);
    char32_t c = cp.value;
    if (cp.valid && (first || all)) {
      if ((c >= U'a' && c <= U'z') || (c >= U'а' && c <= U'я')) c -= 0x20;
    }
    out += cp.valid ? platform::text::EncodeUtf8(c) : std::string(rest.substr(0, cp.size));
    rest.remove_prefix(cp.size);
    first = false;
  }
  return out;
}

std::size_t FirstOf(std::string_view text, std::string_view word) {
  // An empty word would match at offset 0 and pull the region to the start of the article.
  if (word.empty()) return std::string_view::npos;
  const void* at = ::memmem(text.data(), text.size(), word.data(), word.size());
  return at == nullptr ? std::string_view::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

// The stretch of HTML to look in, and whether text was left off on either side, which
// ResultSnippet shows with an ellipsis. The view points into the article's text, which must
// outlive it.
struct Region {
  std::string_view html;
  bool cutBefore = false;
  bool cutAfter = false;
};

Region RegionOf(std::string_view html, const std::vector<std::string>& stems) {
  std::size_t first = std::string_view::npos;
  for (const std::string& stem : stems) {
    for (const std::string& form : {stem, WithCase(stem, false), WithCase(stem, true)})
      first = std::min(first, FirstOf(html, form));
  }
  std::size_t begin = 0;
  // With the first stem at byte 5000, the last '>' at or before byte 4600 is looked for; if it is
  // at 4590, the region runs from 4591 to 7591 at most. With no stem found, or one within the
  // first 400 bytes, it begins at 0.
  if (first != std::string_view::npos && first > kSnippetLeadBytes) {
    const std::size_t tagEnd = html.rfind('>', first - kSnippetLeadBytes);
    begin = tagEnd == std::string_view::npos ? 0 : tagEnd + 1;
  }
  std::size_t end = std::min(html.size(), begin + kSnippetRegionBytes);
  if (end < html.size()) {
    // Ending at the start of a tag keeps half a tag out of the text. A '<' at the very beginning
    // does not count, as it would leave the region empty; then the byte limit stands.
    const std::size_t tagStart = html.rfind('<', end);
    if (tagStart != std::string_view::npos && tagStart > begin) end = tagStart;
  }
  return {html.substr(begin, end - begin), begin > 0, end < html.size()};
}

}  // namespace

std::string ResultSnippet(const models::Article& a, const std::vector<std::string>& stems) {
  const Region region = RegionOf(a.Text, stems);
  Snippet body = MakeBestSnippet(platform::words::PlainText(region.html), stems, IndexStem);
  // The body comes first. The preview text is used only when no stem matched in the body's region
  // and the article has a preview.
  if (body.matched || !a.PreviewText) {
    // The snippet maker sees only the region and cannot tell a cut from the text's real end, so
    // the ellipsis is added here unless it has already put one.
    if (region.cutBefore && !body.html.starts_with("… ")) body.html.insert(0, "… ");
    if (region.cutAfter && !body.html.ends_with(" …")) body.html += " …";
    return std::move(body.html);
  }
  return MakeBestSnippet(*a.PreviewText, stems, IndexStem).html;
}

namespace {

// One search, made for a single call of Find. It keeps references to its arguments, so they must
// outlive it. Find sets the tags and the filter before the first Run, and Run and Fill rely on
// them.
class Finder {
 public:
  Finder(ISearchRepository& repository, const Context& ctx, const Index& index,
         const models::SearchRequest& request)
      : repository_(repository), ctx_(ctx), index_(index), request_(request) {}

  Result<models::SearchPage> Find() {
    ReaderQuery typed = ParseReaderQuery(request_.Text, kMaxQueryWords);
    if (typed.Empty()) return models::SearchPage{};
    auto tags = repository_.GetTags(ctx_);
    if (!tags) return platform::Fail(tags.error());
    for (const models::Tag& t : *tags) tagsByID_.emplace(t.ID, t);
    if (!request_.TagURL.empty()) {
      const auto it = std::ranges::find(*tags, request_.TagURL, &models::Tag::URL);
      // An unknown tag narrows the results to none.
      filter_ =
          Query::OfTerm(it == tags->end() ? std::string(terms::kTagID) : terms::TagID(it->ID));
    }

    models::SearchPage page;
    // Changes together with `found`, because the snippets must look for the stems of the query
    // that won.
    ReaderQuery used = typed;
    auto found = Run(typed, Match::EveryWord);
    if (!found) return platform::Fail(found.error());
    if (found->total == 0 && !request_.AsTyped) {
      const std::string other = OtherLayout(request_.Text);
      if (other != request_.Text) {
        ReaderQuery q = ParseReaderQuery(other, kMaxQueryWords);
        auto f = Run(q, Match::EveryWord);
        if (!f) return platform::Fail(f.error());
        if (f->total > 0) {
          found = std::move(f);
          used = std::move(q);
          page.ShownQuery = other;
        }
      }
    }
    // With a single item there is no looser reading to try. `used` already holds the typed query,
    // so only the matches change.
    if (found->total == 0 && typed.required.size() + typed.optional.size() > 1) {
      auto f = Run(typed, Match::AnyWord);
      if (!f) return platform::Fail(f.error());
      if (f->total > 0) {
        found = std::move(f);
        page.AnyWord = true;
      }
    }
    // The correction is worked out even when there are results, and is then only offered as a
    // suggestion. With none, it is searched at once and becomes the shown query if it finds
    // something. When the other layout has won, ShownQuery is set and this step is skipped.
    if (!request_.AsTyped && page.ShownQuery.empty()) {
      auto suggestion = Corrected(index_, typed, request_.Text);
      if (!suggestion) return platform::Fail(suggestion.error());
      page.Suggestion = std::move(*suggestion);
      if (found->total == 0 && !page.Suggestion.empty()) {
        ReaderQuery q = ParseReaderQuery(page.Suggestion, kMaxQueryWords);
        auto f = Run(q, Match::EveryWord);
        if (!f) return platform::Fail(f.error());
        if (f->total > 0) {
          found = std::move(f);
          used = std::move(q);
          page.ShownQuery = page.Suggestion;
        }
      }
    }
    if (Error err = Fill(page, *found, used)) return platform::Fail(err);
    return page;
  }

 private:
  using Error = platform::Error;

  Result<Matches> Run(const ReaderQuery& q, Match match) {
    Query query = BuildQuery(q, match);
    // The filter is copied, not moved, because one Find may call Run up to four times.
    if (filter_) query = Query::Of(Query::Op::Filter, {std::move(query), *filter_});
    return index_.Search(query, {.offset = static_cast<std::uint64_t>(request_.Offset),
                                 .limit = static_cast<std::uint64_t>(request_.Limit),
                                 .facetSlot = terms::kTagSlot,
                                 .tieSlot = terms::kPublishedSlot});
  }

  Error Fill(models::SearchPage& page, const Matches& found, const ReaderQuery& used) {
    page.Total = static_cast<std::int64_t>(found.total);
    for (const auto& [id, count] : found.facets) {
      const auto tag = tagsByID_.find(IDOf(id));
      if (tag == tagsByID_.end()) continue;  // gone since the article was indexed
      page.Facets.push_back({tag->second, static_cast<std::int64_t>(count)});
    }
    // Most frequent first, equal counts by name: go 5, api 5 and web 2 come out as api, go, web.
    std::ranges::sort(page.Facets, [](const models::SearchFacet& a, const models::SearchFacet& b) {
      return a.Count != b.Count ? a.Count > b.Count : a.Tag.Name < b.Tag.Name;
    });
    std::vector<std::int64_t> ids;
    for (const auto& m : found.items) ids.push_back(IDOf(m.data));
    auto articles = repository_.GetByIDs(ctx_, ids);
    if (!articles) return articles.error();
    auto links = repository_.GetTagsByArticleIDs(ctx_, ids);
    if (!links) return links.error();
    const std::vector<std::string> stems = used.Stems();
    std::unordered_map<std::int64_t, models::SearchResult> byID;
    for (models::Article& a : *articles) {
      // Read after the ranking: an article that readers may no longer find is left out.
      if (!IsSearchable(a)) continue;
      // Made before the move below, which takes the article's text away.
      std::string snippet = ResultSnippet(a, stems);
      const std::int64_t id = a.ID;
      byID.emplace(id, models::SearchResult{std::move(a), {}, std::move(snippet)});
    }
    for (auto& [id, tag] : *links) {
      // Tags of an article left out above find no entry here and are dropped.
      if (auto it = byID.find(id); it != byID.end()) it->second.Tags.push_back(std::move(tag));
    }
    // Walking the ids, not the map, restores the index's ranking; an id without an entry is passed
    // over.
    for (std::int64_t id : ids) {
      if (auto it = byID.find(id); it != byID.end()) page.Results.push_back(std::move(it->second));
    }
    return {};
  }

  ISearchRepository& repository_;
  const Context& ctx_;
  const Index& index_;
  const models::SearchRequest& request_;
  std::unordered_map<std::int64_t, models::Tag> tagsByID_;
  std::optional<Query> filter_;
};

}  // namespace

Result<models::SearchPage> FindInIndex(ISearchRepository& repository, const Context& ctx,
                                       const Index& index, const models::SearchRequest& request) {
  return Finder(repository, ctx, index, request).Find();
}

// Returns the articles most like the given one, in the index's order. The article itself and those
// readers may not find are removed after the index has answered, so fewer than `limit` may come
// back.
Result<std::vector<models::Article>> RelatedInIndex(ISearchRepository& repository,
                                                    const Context& ctx, const Index& index,
                                                    std::int64_t articleID, std::int64_t limit) {
  std::vector<models::Article> out;
  // Must come before the cast below, which would turn a limit of -1 into the largest 64-bit
  // number.
  if (limit <= 0) return out;
  // Words and technical words only: the title's and tags' copies would count them twice.
  auto similar =
      index.MoreLike(ArticleKey(articleID), static_cast<std::uint64_t>(limit), kFeedbackTerms,
                     [](std::string_view term) {
                       return term.starts_with(terms::kStem) || term.starts_with(terms::kCompound);
                     });
  if (!similar) return platform::Fail(similar.error());
  std::vector<std::int64_t> ids;
  for (const auto& m : *similar) ids.push_back(IDOf(m.data));
  auto articles = repository.GetByIDs(ctx, ids);
  if (!articles) return platform::Fail(articles.error());
  for (std::int64_t id : ids) {
    const auto it = std::ranges::find(*articles, id, &models::Article::ID);
    if (it != articles->end() && id != articleID && IsSearchable(*it)) out.push_back(*it);
  }
  return out;
}

}  // namespace blog::search
