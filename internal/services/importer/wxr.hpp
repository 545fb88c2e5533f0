#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/xmlstream/element_stream.hpp"

namespace blog::importer {

// A category or tag of an item: <category domain="post_tag" nicename="go">Go</category>.
struct WxrTerm {
  std::string domain;
  std::string nicename;
  std::string name;
};

// One <item> of a WordPress export (WXR: RSS 2.0 with the wp:, content:, excerpt: and dc:
// namespaces, written with those prefixes as the exporter writes them).
struct WxrItem {
  std::string id;  // wp:post_id
  std::string title;
  std::string link;
  std::string guid;
  std::string slug;  // wp:post_name, percent-encoded as stored
  std::string status;
  std::string password;  // wp:post_password of a post only some may read
  std::string type;
  std::string date;     // wp:post_date, the blog's local time
  std::string dateGmt;  // wp:post_date_gmt; "0000-00-00 00:00:00" when never set
  std::string content;
  std::string excerpt;
  std::vector<WxrTerm> terms;
  std::string thumbnailID;    // the _thumbnail_id meta
  std::string attachmentURL;  // of an attachment
  int comments = 0;
};

// Reads a WordPress export as a stream, one item at a time; see platform::xmlstream for the
// refusals (a document type or entities, a cut file). A file whose root is not an <rss> with
// the WordPress export namespace is refused as another format.
class WxrReader {
 public:
  static platform::Result<WxrReader> Open(const std::string& path);

  // The next item; nullopt at the end.
  platform::Result<std::optional<WxrItem>> Next();

  // The blog's address (wp:base_site_url, or the channel's link), known after the first Next.
  const std::string& SiteURL() const { return siteURL_; }
  std::uint64_t BytesRead() const { return stream_.BytesRead(); }
  std::uint64_t Size() const { return stream_.Size(); }

 private:
  explicit WxrReader(platform::xmlstream::ElementStream stream) : stream_(std::move(stream)) {}
  platform::Error ReadHead();

  platform::xmlstream::ElementStream stream_;
  bool headRead_ = false;
  std::string siteURL_;
};

}  // namespace blog::importer
