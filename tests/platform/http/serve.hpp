#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/http/app.hpp"

namespace platform::http::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Dispatches one request in process, without sockets.
inline Response Serve(const App& app, std::string_view method, std::string_view target,
                      const HeaderList& headers = {}, std::string body = {}) {
  Request req;
  req.method = std::string(method);
  req.target = std::string(target);
  for (const auto& [n, v] : headers) req.headers.Add(n, v);
  req.body = std::move(body);
  return app.Serve(req);
}

// An endpoint that answers with its name and parameters, to see which route ran.
inline Handler Named(std::string name) {
  return [name](Context& c) -> Error {
    std::string body = name;
    for (const char* p : {"tag", "article", "id"}) {
      if (!c.Param(p).empty()) body += " " + std::string(p) + "=" + std::string(c.Param(p));
    }
    c.Res().SetBody(body);
    return {};
  };
}

}  // namespace platform::http::testing
