/*
 * Builds an OpenSearch description as an XML tree and serves the saved text. The document is made
 * once, when the handler is created, and the handler keeps only that finished string, not the
 * container. A request therefore just sets the media type and the body, with nothing looked up or
 * rendered.
 */
#include <pugixml.hpp>

#include <sstream>

#include "internal/helpers/site/site.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

namespace {

// Browsers show the short name in their list of search engines; it may hold 16 characters.
constexpr std::string_view kShortName = "Поиск по блогу";

std::string Description(std::string_view base) {
  // Every address below is this base plus a path that begins with a slash, so a base ending in a
  // slash would give "//favicon.svg".
  const std::string root(base);
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto desc = doc.append_child("OpenSearchDescription");
  desc.append_attribute("xmlns") = "http://a9.com/-/spec/opensearch/1.1/";
  desc.append_child("ShortName").text() = std::string(kShortName).c_str();
  // pugixml copies assigned text into the document, so the temporary string has to live only to
  // the end of the statement.
  desc.append_child("Description").text() =
      ("Поиск по статьям блога «" + std::string(site::kTitle) + "»").c_str();
  desc.append_child("InputEncoding").text() = "UTF-8";
  auto image = desc.append_child("Image");
  image.append_attribute("width") = 16;
  image.append_attribute("height") = 16;
  image.append_attribute("type") = "image/svg+xml";
  image.text() = (root + "/favicon.svg").c_str();
  auto html = desc.append_child("Url");
  html.append_attribute("type") = "text/html";
  html.append_attribute("method") = "get";
  // The braces stay literal: the browser puts the typed words in place of {searchTerms}. The
  // parameter must remain "q", which SearchHandler reads.
  html.append_attribute("template") = (root + "/search?q={searchTerms}").c_str();
  auto self = desc.append_child("Url");
  self.append_attribute("type") = "application/opensearchdescription+xml";
  self.append_attribute("rel") = "self";
  self.append_attribute("template") = (root + "/opensearch.xml").c_str();
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

platform::http::Handler OpenSearchHandler(std::shared_ptr<const IServiceProvider> sp) {
  // The same bytes for the life of the process.
  return [body = Description(sp->GetEnvService().GetSiteURL())](platform::http::Context& c) {
    c.Res().SetHeader("Content-Type", "application/opensearchdescription+xml; charset=utf-8");
    c.Res().SetBody(body);
    return platform::Error{};
  };
}

}  // namespace blog::handler
