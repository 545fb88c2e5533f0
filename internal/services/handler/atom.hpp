#pragma once

#include <string>
#include <vector>

namespace blog::handler {

// One entry of an Atom feed; addresses absolute, times RFC 3339.
struct AtomEntry {
  std::string id;
  std::string title;
  std::string link;
  std::string published;
  std::string updated;
  std::string summary;      // plain text
  std::string contentHtml;  // the article's markup, sent as escaped text
  std::vector<std::string> categories;
};

struct AtomFeed {
  std::string id;
  std::string title;
  std::string subtitle;
  std::string selfLink;
  std::string alternateLink;
  std::string author;
  std::string updated;
  std::vector<AtomEntry> entries;
};

// The feed as an Atom 1.0 document (RFC 4287), every text made safe for XML first.
std::string AtomXml(const AtomFeed& feed);

}  // namespace blog::handler
