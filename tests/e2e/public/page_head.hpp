/*
 * Takes the head of a rendered page apart with regular expressions, so that tests can compare
 * plain values instead of markup. ParseHead cuts the text at the closing head tag, collects title,
 * links, meta values and JSON-LD scripts into a PageHead, and passes all but the scripts through
 * UnescapeHtml. The patterns follow the exact attribute order and quoting of the templates; a tag
 * written differently is treated as absent.
 */
#pragma once

// The parts of a page's <head> that search engines and link previews read, taken apart.

#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

// The text of an attribute value as the browser reads it.
inline std::string UnescapeHtml(std::string_view s) {
  // Only these references are known; any other stays as it is written.
  static const std::vector<std::pair<std::string_view, std::string_view>> kRefs = {
      {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"}, {"&#34;", "\""},
      {"&quot;", "\""}, {"&#39;", "'"}, {"&#43;", "+"}};
  std::string out;
  // A single pass from left to right, and replaced text is not looked at again: "&amp;lt;" gives
  // "&lt;" and not "<", just as a browser reads it.
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [ref, ch] : kRefs) {
      if (s.substr(i).starts_with(ref)) {
        out += ch;
        i += ref.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

struct PageHead {
  std::string title;
  std::string canonical;  // "" when absent
  std::vector<std::string> feeds;
  std::map<std::string, std::vector<std::string>> meta;  // property or name -> contents
  std::vector<std::string> jsonLD;                       // raw script texts

  // Returns the value only if the key occurs exactly once. Otherwise it returns a marker such as
  // "<og:url: not once>", so that a comparison with an expected value fails with a readable
  // message.
  std::string One(const std::string& key) const {
    auto it = meta.find(key);
    return it == meta.end() || it->second.size() != 1 ? "<" + key + ": not once>"
                                                      : it->second.front();
  }
  bool Has(const std::string& key) const { return meta.contains(key); }
};

inline PageHead ParseHead(std::string_view html) {
  PageHead head;
  // Without a closing tag find() gives npos and the whole page is kept. The copy is needed because
  // the matches point into a std::string that must outlive them.
  const std::string text(html.substr(0, html.find("</head>")));
  std::smatch m;
  if (std::regex_search(text, m, std::regex("<title>([^<]*)</title>"))) {
    head.title = UnescapeHtml(m[1].str());
  }
  if (std::regex_search(text, m, std::regex(R"re(<link rel="canonical" href="([^"]*)">)re"))) {
    head.canonical = UnescapeHtml(m[1].str());
  }
  static const std::regex kFeed(
      R"re(<link rel="alternate" type="application/atom\+xml" title="[^"]*" href="([^"]*)">)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kFeed);
       it != std::sregex_iterator(); ++it) {
    head.feeds.push_back(UnescapeHtml((*it)[1].str()));
  }
  static const std::regex kMeta(R"re(<meta (?:property|name)="([^"]*)" content="([^"]*)">)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kMeta);
       it != std::sregex_iterator(); ++it) {
    // Repeated keys are collected in page order, which is how several article:tag values are kept
    // apart.
    head.meta[(*it)[1].str()].push_back(UnescapeHtml((*it)[2].str()));
  }
  // The lazy match ends at the first closing script tag, as in a browser, so an unescaped one
  // inside the data cuts the JSON short. The text stays raw because character references are not
  // decoded inside a script.
  static const std::regex kScript(R"re(<script type="application/ld\+json">([\s\S]*?)</script>)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kScript);
       it != std::sregex_iterator(); ++it) {
    head.jsonLD.push_back((*it)[1].str());
  }
  return head;
}

}  // namespace e2e
