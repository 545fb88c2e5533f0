/*
 * Answers a search request straight from its query string. The handler checks the page number,
 * parses the query, asks the search service for one slice of results and turns them into data for
 * the template; a blank query is rendered without searching. Links to neighbouring pages carry the
 * same tag and as-typed choice, while links that change the tag or the query start again at page
 * 1.
 */
#include <limits>
#include <optional>

#include "internal/dto/values.hpp"
#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/form_messages/form_messages.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/platform/form/urlencoded.hpp"
#include "internal/platform/text/integer.hpp"
#include "internal/platform/text/unicode_space.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/public_pages.hpp"
#include "internal/services/handler/search_address.hpp"
#include "internal/services/search/query.hpp"

namespace blog::handler {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Result;
using platform::Value;

// Serves as the search limit, the step of the offset and the divisor of the page count, which must
// agree or results would be skipped or repeated between pages.
constexpr std::int64_t kPerPage = 10;

// When a key is repeated, its first value counts. A missing key gives nullopt and a key without a
// value an empty string, so the handler can tell an absent page number from a malformed one.
std::optional<std::string> First(const platform::form::Pairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// "Найдена 1 статья", "Найдено 3 статьи", "Найдено 5 статей".
std::string FoundText(std::int64_t n) {
  const std::string count = std::to_string(n);
  // The Russian form depends on the last digits, not on the size: 21 goes with "статья", but 11
  // with "статей".
  switch (form_messages::RussianCardinal(n)) {
    case platform::form::Plural::One:
      return "Найдена " + count + " статья";
    case platform::form::Plural::Few:
      return "Найдено " + count + " статьи";
    default:
      return "Найдено " + count + " статей";
  }
}

// A publish time that does not parse fails the whole page, not just its own entry. The snippet
// goes in as HTML instead of text, so its escaping has to be done before it gets here.
Result<Value> ResultValue(const models::SearchResult& r) {
  auto published = datetime::ParseDateTime(r.Article.PublishTime);
  if (!published) return platform::Fail(published.error());
  return Value::Map{
      {"URL", r.Article.URL},
      {"Title", r.Article.Title},
      {"PublishTime", datetime::FormatDateStr(*published)},
      {"Tags", dto::ToValue(mapper::ConvertTagModelsToDTO(r.Tags))},
      {"Snippet", Value::Html(r.SnippetHTML)},
  };
}

// Holds what the page needs whether or not a search runs; AddResults puts the rest on top.
Value::Map PageData(const search::Query& q) {
  return {
      {"headTitle", site::kTitle},
      {"headDescription", "поиск по статьям"},
      {"headKeywords", site::kKeywords},
      {"pageTitle", "Поиск"},
      {"query", q.text},
      {"shortened", q.shortened},
      {"maxWords", static_cast<std::int64_t>(search::kMaxQueryWords)},
      {"maxCharacters", static_cast<std::int64_t>(search::kMaxQueryCharacters)},
  };
}

Value::List FacetsValue(const models::SearchPage& found, const search::Query& q,
                        const SearchScope& scope) {
  Value::List out;
  for (const models::SearchFacet& f : found.Facets) {
    out.push_back(Value::Map{
        {"Tag", f.Tag.Name},
        {"Count", f.Count},
        {"URL", SearchAddress(q.text, 1, {.tag = f.Tag.URL, .asTyped = scope.asTyped})},
        {"Selected", f.Tag.URL == scope.tag},
    });
  }
  return out;
}

// The lines that say how the results came about: any word instead of every word, another
// query than the one typed, a spelling to try.
void AddNotes(Value::Map& data, const models::SearchPage& found, const search::Query& q,
              const SearchScope& scope) {
  data["anyWord"] = found.AnyWord;
  if (!found.ShownQuery.empty()) {
    data["shownQuery"] = found.ShownQuery;
    // Setting asTyped is what makes this link differ from the current search: it asks for the
    // typed words themselves instead of the query shown in their place.
    data["typedURL"] = SearchAddress(q.text, 1, {.tag = scope.tag, .asTyped = true});
  }
  if (!found.Suggestion.empty()) {
    data["suggestion"] = found.Suggestion;
    // The suggestion is a new query, so it drops the as-typed choice but stays within the chosen
    // tag.
    data["suggestionURL"] =
        SearchAddress(found.Suggestion, 1, {.tag = scope.tag, .asTyped = false});
  }
  if (!scope.tag.empty())
    data["allTagsURL"] = SearchAddress(q.text, 1, {.tag = {}, .asTyped = scope.asTyped});
}

// The results of one page into the page data; the not-found error for a page past the end.
Error AddResults(Value::Map& data, const models::SearchPage& found, const search::Query& q,
                 std::int64_t page, const SearchScope& scope) {
  // Page 1 without results is an ordinary answer that nothing was found, so only later pages are
  // refused.
  if (page > 1 && found.Results.empty()) return NotFound();
  Value::List results;
  for (const models::SearchResult& r : found.Results) {
    auto value = ResultValue(r);
    if (!value) return value.error();
    results.push_back(std::move(*value));
  }
  // Rounds up: 21 results give (21 + 9) / 10 = 3 pages and 20 give 2. No results give 0 pages, so
  // page 1 then gets no next link.
  const std::int64_t pages = (found.Total + kPerPage - 1) / kPerPage;
  data["searched"] = true;
  data["found"] = found.Total > 0 ? Value(FoundText(found.Total)) : Value();
  data["results"] = std::move(results);
  data["page"] = page;
  data["pages"] = pages;
  data["facets"] = FacetsValue(found, q, scope);
  AddNotes(data, found, q, scope);
  if (page > 1) data["prevURL"] = SearchAddress(q.text, page - 1, scope);
  if (page < pages) data["nextURL"] = SearchAddress(q.text, page + 1, scope);
  // An empty Error means success; the handler goes on to render only then.
  return {};
}

}  // namespace

http::Handler SearchHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    const platform::form::Pairs params = platform::form::ParseUrlEncoded(c.RawQuery());
    const std::string raw = First(params, "q").value_or("");
    // SearchScope holds only a view of the tag, so this string must outlive `scope` and every
    // address built from it.
    const std::string tag = First(params, "tag").value_or("");
    const SearchScope scope{.tag = tag, .asTyped = First(params, "typed") == "1"};
    std::int64_t page = 1;
    if (const auto pageText = First(params, "page")) {
      const auto n = platform::text::ParseInt64(*pageText);
      // The upper bound keeps (page - 1) * kPerPage within 64 bits. Page 3 gives the offset 20,
      // while a page whose offset would overflow is answered as not found before any search.
      if (!n || *n < 1 || *n - 1 > std::numeric_limits<std::int64_t>::max() / kPerPage)
        return NotFound();
      // A first page spelled out in the address is redirected to the address without it, so that
      // it has a single form. The raw query is used because it has not been parsed yet.
      if (*n == 1) {
        c.Redirect(SearchAddress(raw, 1, scope));
        return {};
      }
      page = *n;
    }

    const search::Query q = search::ParseQuery(raw);
    Value::Map data = PageData(q);
    // A query of nothing but spaces never reaches the search service, and "searched" stays unset
    // in the page data. It has no second page either.
    if (platform::text::TrimUnicodeSpace(raw).empty()) {
      if (page > 1) return NotFound();
    } else {
      // Never cached: every query would be a key of its own.
      auto found = sp->GetSearchService().Find(c.RequestContext(), {.Text = q.text,
                                                                    .Stems = q.stems,
                                                                    .TagURL = tag,
                                                                    .AsTyped = scope.asTyped,
                                                                    .Offset = (page - 1) * kPerPage,
                                                                    .Limit = kPerPage});
      if (!found) return found.error();
      if (Error err = AddResults(data, *found, q, page, scope)) return err;
    }
    return c.Render("search", std::move(data), "_layout");
  };
}

}  // namespace blog::handler
