#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/value/value.hpp"

namespace platform::tmpl {

// The arguments a template function receives, in call order (a piped value comes last).
using Args = std::span<const Value* const>;
using Function = std::function<Result<Value>(Args)>;

// A set of HTML templates sharing one namespace, rendered with contextual escaping.
//
// Syntax: actions between "{{" and "}}": `.key.Field`, `.`, `$var.Field`, `$` (the data),
// literals ("text", 12, true, false, nil), calls `f a b`, pipelines `a | f b` (the piped value
// becomes the last argument), `$x := p`, `$x = p`, `if`/`else if`/`else`, `range`
// (`range $i, $e := p` over lists, and maps in key order; `else` when empty), `with`,
// `template "name" p`, `embed` (in a layout: the page), comments `{{/* */}}`, and "{{- " /
// " -}}" to trim white space. Built-ins: len, index, eq, ne, lt, le, gt, ge, and, or, not.
// A missing key, or a field of a missing value, is empty and prints nothing.
//
// Every printed value is escaped for where it lands in the markup (element text, attribute,
// URL, JavaScript, CSS, comment), decided once at load. Only trusted markup
// (Value::Html, or the result of a markup function) printed in element text goes out as it is.
class Engine {
 public:
  // Templates are the files under `dir` whose names end in `extension`.
  Engine(std::string dir, std::string extension);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Makes `name` callable from templates. Call before loading.
  void AddFunc(std::string name, Function f);

  // Makes `name` a function of one argument that returns it marked as trusted markup, so
  // that element text prints it unescaped. The argument is not copied.
  void AddMarkupFunc(std::string name);

  // Loads every template file, walking the directory in lexical order; a template is named
  // by its path under the directory without the extension ("admin/_layout"). The first
  // error stops the walk and is returned; templates read before it stay. A second call
  // does nothing.
  Error Load();

  // Loads templates from (name, text) pairs in the given order, like Load.
  Error LoadTexts(const std::vector<std::pair<std::string, std::string>>& templates);

  // Appends to `out` the layout `layout` executed with `data`, whose `{{ embed }}` prints
  // the template `name` executed with the same data. On an error `out` holds a partial page
  // that the caller discards. Safe to call from many threads at once after loading.
  Error Render(std::string& out, std::string_view name, const Value& data,
               std::string_view layout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::tmpl
