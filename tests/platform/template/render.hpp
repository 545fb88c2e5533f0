#pragma once

#include <string>
#include <utility>
#include <vector>

#include "internal/platform/template/engine.hpp"

namespace platform::tmpl::testing {

// An engine over in-memory templates, with "noescape" as the program registers it.
inline std::unique_ptr<Engine> EngineOf(
    const std::vector<std::pair<std::string, std::string>>& templates, Error* loadError = nullptr) {
  auto engine = std::make_unique<Engine>("", ".html");
  engine->AddMarkupFunc("noescape");
  Error e = engine->LoadTexts(templates);
  if (loadError) *loadError = e;
  return engine;
}

// Renders `text` as a page inside a layout that only embeds it; the error text on failure.
inline std::string RenderText(const std::string& text, const Value& data) {
  Error loadError;
  auto engine = EngineOf({{"layout", "{{ embed }}"}, {"page", text}}, &loadError);
  if (loadError) return "load error: " + loadError.Text();
  std::string out;
  if (Error e = engine->Render(out, "page", data, "layout")) return "render error: " + e.Text();
  return out;
}

}  // namespace platform::tmpl::testing
