/*
 * Turns what a reader typed into a query tree for the index. ParseReaderQuery cuts the text into
 * words, technical words and phrases and sorts them into required, optional and excluded items.
 * BuildQuery then makes a base from them that decides which articles match, adds parts that only
 * raise the score, and takes the excluded items away last. Stems come from the same items, so the
 * marks in snippets follow what was searched for.
 */
#include "internal/services/search/reader_query.hpp"

#include <algorithm>
#include <array>

#include "internal/platform/text/utf8.hpp"
#include "internal/services/search/stems.hpp"
#include "internal/services/search/terms.hpp"
#include "internal/services/search/tokens.hpp"

namespace blog::search {

namespace {

using platform::search_index::Query;
using Op = Query::Op;

// How much more a word of the title counts than one of the text, and one of the tags.
constexpr double kTitleWeight = 3.0;
constexpr double kTagWeight = 1.5;

// A word of at least this many letters also finds the words its stem begins ("кэш" finds
// "кэширование"), counting the most frequent kPrefixTerms of them.
constexpr std::size_t kMinPrefixLetters = 3;
constexpr unsigned kPrefixTerms = 30;

// Words that say nothing of what is searched for, folded.
constexpr auto kFunctionWords = std::to_array<std::string_view>(
    {"и",   "в",   "во",   "на",  "с",  "со",  "по",   "для", "не", "что", "как", "а",
     "но",  "или", "к",    "ко",  "о",  "об",  "от",   "до",  "из", "у",   "за",  "при",
     "же",  "ли",  "бы",   "это", "то", "так", "его",  "её",  "их", "мы",  "вы",  "он",
     "она", "они", "the",  "a",   "an", "of",  "in",   "on",  "to", "and", "or",  "for",
     "is",  "are", "with", "by",  "at", "as",  "from", "be",  "it", "that"});

bool IsFunctionWord(std::string_view folded) {
  return std::ranges::find(kFunctionWords, folded) != kFunctionWords.end();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Token positions count from the start of the piece that was tokenized; offset makes them
// positions in the whole query. A word at 0 to 5 of a piece starting at 6 gets 6 to 11.
QueryItem ItemOf(const Token& t, std::size_t offset) {
  QueryItem item;
  for (const std::string& part : t.parts) item.stems.push_back(IndexStem(part));
  item.compound = t.compound;
  if (t.compound.empty()) item.word = t.parts.front();
  item.begin = offset + t.begin;
  item.end = offset + t.end;
  return item;
}

// A phrase's stems, technical words taken by their parts.
QueryItem PhraseOf(const std::vector<Token>& tokens) {
  // The word and its position stay unset.
  QueryItem item;
  item.phrase = true;
  for (const Token& t : tokens) {
    for (const std::string& part : t.parts) item.stems.push_back(IndexStem(part));
  }
  return item;
}

std::vector<std::string> StemTerms(const QueryItem& item, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& s : item.stems) out.push_back(std::string(prefix) + terms::Stem(s));
  return out;
}

// What matches the item anywhere in an article.
Query Matching(const QueryItem& item) {
  if (item.phrase) {
    if (item.stems.size() == 1) return Query::OfTerm(terms::Stem(item.stems.front()));
    return Query::OfPhrase(StemTerms(item, ""));
  }
  if (item.compound.empty()) {
    const std::string& stem = item.stems.front();
    // Counted in characters, not bytes: "кэш" takes six bytes but is three characters, so it is
    // matched as a prefix.
    if (platform::text::CountCharacters(stem) < kMinPrefixLetters)
      return Query::OfTerm(terms::Stem(stem));
    return Query::OfPrefix(terms::Stem(stem), kPrefixTerms);
  }
  Query whole = Query::OfTerm(terms::Compound(item.compound));
  // "C++" or ".NET" has one word: apart, "c" or "net" would find other things.
  if (item.stems.size() < 2) return whole;
  // Finds the technical word written whole, or its parts standing as a phrase.
  return Query::Of(Op::Or, {std::move(whole), Query::OfPhrase(StemTerms(item, ""))});
}

// What weighs the item up where it is in one field (title or tags).
Query InField(const QueryItem& item, std::string_view prefix) {
  if (!item.compound.empty() && item.stems.size() < 2)
    return Query::OfTerm(std::string(prefix) + terms::Compound(item.compound));
  // Uses exact stems, so an article found only through a prefix gains nothing here. A phrase needs
  // all its stems in the field, but not side by side.
  std::vector<Query> all;
  for (std::string& t : StemTerms(item, prefix)) all.push_back(Query::OfTerm(t));
  return Query::Of(Op::And, std::move(all));
}

}  // namespace

// Leaves out the excluded items and keeps the order of first appearance.
std::vector<std::string> ReaderQuery::Stems() const {
  std::vector<std::string> out;
  for (const auto* items : {&required, &optional}) {
    for (const QueryItem& item : *items) {
      for (const std::string& s : item.stems) {
        if (std::ranges::find(out, s) == out.end()) out.push_back(s);
      }
    }
  }
  return out;
}

ReaderQuery ParseReaderQuery(std::string_view text, std::size_t maxItems) {
  ReaderQuery q;
  std::size_t items = 0;
  std::size_t i = 0;
  const auto add = [&](QueryItem item, bool excluded) {
    // Excluded items and function words use up the limit too; what comes after it is dropped
    // without notice.
    if (items >= maxItems) return;
    ++items;
    // Tested first, so "-the" excludes the word instead of making it optional.
    if (excluded)
      q.excluded.push_back(std::move(item));
    else if (!item.phrase && item.compound.empty() && IsFunctionWord(item.word))
      q.optional.push_back(std::move(item));
    else
      q.required.push_back(std::move(item));
  };
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    bool excluded = false;
    // A dash counts only at the start of a piece and with something right after it; the one inside
    // "full-text" goes to the tokenizer with the word.
    if (text[i] == '-' && i + 1 < text.size() && !IsBlank(text[i + 1])) {
      excluded = true;
      ++i;
    }
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      const std::vector<Token> tokens = Tokenize(text.substr(i + 1, end - i - 1));
      // A single word in quotes is treated as if typed without them, so it can match as a prefix
      // or be a function word.
      if (tokens.size() == 1)
        add(ItemOf(tokens.front(), i + 1), excluded);
      else if (!tokens.empty())
        add(PhraseOf(tokens), excluded);
      // Steps over the closing quote, if there is one.
      i = end == text.size() ? end : end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '"') ++end;
    // The piece also ends at a quote, so a word directly before a phrase is read apart from it. A
    // leading dash excludes every token of the piece.
    for (const Token& t : Tokenize(text.substr(i, end - i))) add(ItemOf(t, i), excluded);
    i = end;
  }
  // A query of function words alone means them.
  if (q.required.empty()) std::swap(q.required, q.optional);
  return q;
}

Query BuildQuery(const ReaderQuery& q, Match match) {
  // Reached when the text held nothing, or only exclusions: "-word" alone gives an empty query,
  // not all the other articles.
  if (q.required.empty()) return {};
  std::vector<Query> parts;
  for (const QueryItem& item : q.required) parts.push_back(Matching(item));
  if (match == Match::AnyWord) {
    for (const QueryItem& item : q.optional) parts.push_back(Matching(item));
  }
  Query base = Query::Of(match == Match::EveryWord ? Op::And : Op::Or, std::move(parts));

  std::vector<Query> title;
  std::vector<Query> tags;
  for (const auto* items : {&q.required, &q.optional}) {
    for (const QueryItem& item : *items) {
      title.push_back(InField(item, terms::kTitle));
      tags.push_back(InField(item, terms::kTags));
    }
  }
  Query boost = Query::Of(Op::Or, {Query::Scaled(Query::Of(Op::Or, std::move(title)), kTitleWeight),
                                   Query::Scaled(Query::Of(Op::Or, std::move(tags)), kTagWeight)});
  std::vector<Query> optional;
  for (const QueryItem& item : q.optional) optional.push_back(Matching(item));
  // AndMaybe matches what its first part matches; the second only adds to the score. A boost
  // joined with And would drop articles that have the words in their text alone.
  Query ranked = Query::Of(Op::AndMaybe, {std::move(base), std::move(boost)});
  // For AnyWord the function words are already in the base.
  if (!optional.empty() && match == Match::EveryWord)
    ranked = Query::Of(Op::AndMaybe, {std::move(ranked), Query::Of(Op::Or, std::move(optional))});
  if (q.excluded.empty()) return ranked;
  // The ranked query must come first, as AndNot takes the later parts away from it.
  std::vector<Query> without = {std::move(ranked)};
  for (const QueryItem& item : q.excluded) without.push_back(Matching(item));
  return Query::Of(Op::AndNot, std::move(without));
}

}  // namespace blog::search
