#pragma once

#include <memory>

#include "internal/interfaces/env.hpp"
#include "internal/platform/template/engine.hpp"

namespace blog::server {

// Creates the template engine over "./../../internal/templates" (files ending in ".html"),
// registers the site's template functions and loads every template. A load error is printed
// on standard output as "views: <error>" and start-up goes on with what was loaded.
//
// Functions: "now" (the local date and time: .Year, .Month, ... and .Format), "noescape"
// (text printed as trusted markup), "gridsep i l" (true after every third item of l items
// but the last), "isodate" (a date in words as YYYY-MM-DD), "version" (the configured static
// version), "opensearch" (whether the search description exists: SITE_URL is set) and "ga"
// (whether analytics is on). "version", "opensearch" and "ga" read `env` on every call, so
// `env` must outlive the engine.
std::shared_ptr<const platform::tmpl::Engine> initEngine(const IEnv& env);

}  // namespace blog::server
