/*
 * Turns a list of page addresses into sitemap XML by building a pugixml tree and saving it as
 * UTF-8 text, so an ampersand in an address is escaped on saving and an empty list still gives a
 * urlset element.
 */
#include "internal/services/handler/sitemap.hpp"

#include <pugixml.hpp>
#include <sstream>

#include "internal/platform/text/xml_safe.hpp"

namespace blog::handler {

std::string SitemapXml(const std::vector<SitemapURL>& urls) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node set = doc.append_child("urlset");
  set.append_attribute("xmlns") = "http://www.sitemaps.org/schemas/sitemap/0.9";
  for (const SitemapURL& u : urls) {
    pugi::xml_node url = set.append_child("url");
    url.append_child("loc").text().set(platform::text::XmlSafe(u.loc).c_str());
    // An empty date gives no lastmod element at all rather than an empty one.
    if (!u.lastmod.empty()) url.append_child("lastmod").text().set(u.lastmod.c_str());
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace blog::handler
