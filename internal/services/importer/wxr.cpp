/*
 * Reads a WordPress export one <item> at a time, parsing each as a small document of its own. Open
 * only starts the stream; the first Next checks through ReadHead that the file is such an export
 * and learns siteURL_, and later calls go straight to the items. Next gives an item, an empty
 * optional at the end, or an error.
 */
#include "internal/services/importer/wxr.hpp"

#include <pugixml.hpp>

namespace blog::importer {

namespace {

// Compared as a prefix, since the version of the export format follows it.
constexpr std::string_view kExportNamespace = "http://wordpress.org/export/";

// A missing child reads as an empty string, so an absent element is no error. pugixml does not
// resolve namespaces, so "wp:post_id" is matched as plain text.
std::string Text(const pugi::xml_node& item, const char* name) {
  return item.child(name).text().get();
}

}  // namespace

platform::Result<WxrReader> WxrReader::Open(const std::string& path) {
  auto stream = platform::xmlstream::ElementStream::Open(path, "item", "rss");
  if (!stream) return platform::Fail(stream.error());
  return WxrReader(std::move(*stream));
}

platform::Error WxrReader::ReadHead() {
  const std::string& head = stream_.Head();
  pugi::xml_document doc;
  // Before the first item the channel is still open; a file without items holds all of it.
  const std::string closed = head + "</channel></rss>";
  // The first try suits a head that stops before an item; when the head is already complete the
  // added end tags make that parse fail, and the head alone is tried.
  if (!doc.load_buffer(closed.data(), closed.size()) && !doc.load_buffer(head.data(), head.size()))
    return platform::Error("not a WordPress export: the file is no XML document");
  const pugi::xml_node rss = doc.document_element();
  if (std::string_view(rss.name()) != "rss" ||
      !std::string_view(rss.attribute("xmlns:wp").value()).starts_with(kExportNamespace))
    return platform::Error("not a WordPress export: no <rss> with the WordPress export namespace");
  const pugi::xml_node channel = rss.child("channel");
  siteURL_ = Text(channel, "wp:base_site_url");
  if (siteURL_.empty()) siteURL_ = Text(channel, "link");
  return {};
}

platform::Result<std::optional<WxrItem>> WxrReader::Next() {
  auto text = stream_.Next();
  // A file that ends before its first item may be of another format altogether: that is the
  // reason to give, unless it declared entities.
  if (!text && !headRead_ && !text.error().Is(platform::xmlstream::ErrDeclaration())) {
    // Set before the check, so the head is read once even when the check fails.
    headRead_ = true;
    if (platform::Error err = ReadHead()) return platform::Fail(err);
  }
  // Reached with the head in order, after a declaration error, or at a later item; the stream's
  // own error stands then.
  if (!text) return platform::Fail(text.error());
  if (!headRead_) {
    headRead_ = true;
    if (platform::Error err = ReadHead()) return platform::Fail(err);
  }
  // Comes after the head check, so an export without items still has its format verified.
  if (!*text) return std::optional<WxrItem>();
  pugi::xml_document doc;
  if (const auto parsed = doc.load_buffer((*text)->data(), (*text)->size()); !parsed)
    return platform::Fail(
        platform::Error("an item is no well-formed XML: " + std::string(parsed.description())));
  const pugi::xml_node node = doc.document_element();
  WxrItem item{.id = Text(node, "wp:post_id"),
               .title = Text(node, "title"),
               .link = Text(node, "link"),
               .guid = Text(node, "guid"),
               .slug = Text(node, "wp:post_name"),
               .status = Text(node, "wp:status"),
               .password = Text(node, "wp:post_password"),
               .type = Text(node, "wp:post_type"),
               .date = Text(node, "wp:post_date"),
               .dateGmt = Text(node, "wp:post_date_gmt"),
               .content = Text(node, "content:encoded"),
               .excerpt = Text(node, "excerpt:encoded"),
               .terms = {},
               .thumbnailID = {},
               .attachmentURL = Text(node, "wp:attachment_url"),
               .comments = 0};
  // WordPress writes categories and tags alike as <category>; the domain attribute tells them
  // apart.
  for (const pugi::xml_node term : node.children("category")) {
    item.terms.push_back({.domain = term.attribute("domain").value(),
                          .nicename = term.attribute("nicename").value(),
                          .name = term.text().get()});
  }
  for (const pugi::xml_node meta : node.children("wp:postmeta")) {
    // If the key occurs more than once, the last value stays.
    if (std::string_view(meta.child("wp:meta_key").text().get()) == "_thumbnail_id")
      item.thumbnailID = meta.child("wp:meta_value").text().get();
  }
  // Comments are only counted; their text is not taken over.
  for ([[maybe_unused]] const pugi::xml_node comment : node.children("wp:comment")) ++item.comments;
  return std::optional<WxrItem>(std::move(item));
}

}  // namespace blog::importer
