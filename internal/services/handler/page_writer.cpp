/*
 * Makes the page writers that turn page data into a response.
 */
#include "internal/services/handler/page_writer.hpp"

#include "internal/platform/http/app.hpp"

namespace blog::handler {

// The returned writer holds only a view of the name, so the text must outlive it; a string literal
// does.
ICache::PageWriter HtmlPage(std::string_view templateName) {
  return [templateName](platform::http::Context& c, const platform::Value& data) {
    return c.Render(templateName, data, "_layout");
  };
}

ICache::PageWriter StoredBody(std::string_view contentType) {
  return [contentType](platform::http::Context& c, const platform::Value& data) {
    c.Res().SetHeader("Content-Type", contentType);
    c.Res().SetBody(data.AsString());
    return platform::Error();
  };
}

}  // namespace blog::handler
