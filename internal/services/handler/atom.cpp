/*
 * Turns an AtomFeed into XML text by building a pugixml tree and saving it to a string. AtomXml
 * writes the feed's own elements first and then one entry per AtomEntry in the order given, so
 * sorting and limiting are up to the caller. Text values pass through XmlSafe before they enter
 * the tree, and pugixml does the escaping when it saves.
 */
#include "internal/services/handler/atom.hpp"

#include <pugixml.hpp>
#include <sstream>

#include "internal/platform/text/xml_safe.hpp"

namespace blog::handler {

namespace {

void Text(pugi::xml_node parent, const char* name, const std::string& text) {
  // pugixml copies the string, so the temporary returned by XmlSafe may end with this statement.
  parent.append_child(name).text().set(platform::text::XmlSafe(text).c_str());
}

void Link(pugi::xml_node parent, const char* rel, const std::string& href, const char* type) {
  pugi::xml_node link = parent.append_child("link");
  link.append_attribute("rel") = rel;
  link.append_attribute("type") = type;
  link.append_attribute("href") = platform::text::XmlSafe(href).c_str();
}

void Entry(pugi::xml_node feed, const AtomEntry& e) {
  pugi::xml_node entry = feed.append_child("entry");
  Text(entry, "id", e.id);
  Text(entry, "title", e.title);
  Link(entry, "alternate", e.link, "text/html");
  Text(entry, "published", e.published);
  Text(entry, "updated", e.updated);
  for (const std::string& name : e.categories) {
    entry.append_child("category").append_attribute("term") = platform::text::XmlSafe(name).c_str();
  }
  // An empty summary is left out entirely, while the content element below is always written.
  if (!e.summary.empty()) {
    pugi::xml_node summary = entry.append_child("summary");
    summary.append_attribute("type") = "text";
    summary.text().set(platform::text::XmlSafe(e.summary).c_str());
  }
  pugi::xml_node content = entry.append_child("content");
  content.append_attribute("type") = "html";
  // Set as text, not parsed into child nodes, so "<p>" is saved as "&lt;p&gt;", which is what type
  // "html" calls for.
  content.text().set(platform::text::XmlSafe(e.contentHtml).c_str());
}

}  // namespace

std::string AtomXml(const AtomFeed& f) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node feed = doc.append_child("feed");
  feed.append_attribute("xmlns") = "http://www.w3.org/2005/Atom";
  feed.append_attribute("xml:lang") = "ru";
  Text(feed, "id", f.id);
  Text(feed, "title", f.title);
  Text(feed, "subtitle", f.subtitle);
  Text(feed, "updated", f.updated);
  Link(feed, "self", f.selfLink, "application/atom+xml");
  Link(feed, "alternate", f.alternateLink, "text/html");
  Text(feed.append_child("author"), "name", f.author);
  for (const AtomEntry& e : f.entries) Entry(feed, e);

  std::ostringstream out;
  // The declaration node added above is used in place of pugixml's default one, and its encoding
  // must agree with the one passed here.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace blog::handler
