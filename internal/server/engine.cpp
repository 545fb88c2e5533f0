/*
 * Sets up the template engine: it defines the functions the site's templates call, registers them
 * under their template names and then loads the templates. Each function checks its own arguments
 * and returns an error for a wrong call.
 */
#include "internal/server/engine.hpp"

#include <ctime>
#include <iostream>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/platform/template/datetime.hpp"

namespace blog::server {

namespace {

using platform::Error;
using platform::Fail;
using platform::Result;
using platform::Value;
using platform::tmpl::Args;

// A relative path, so the process's working directory decides which templates are found.
constexpr const char* kTemplateDir = "./../../internal/templates";
constexpr const char* kTemplateExtension = ".html";

Result<Value> Now(Args args) {
  if (!args.empty()) return Fail(Error("now takes no arguments"));
  std::time_t t = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, so renderings running at once do not share a buffer
  // as they would with localtime.
  localtime_r(&t, &local);
  return platform::tmpl::DateTime(local);
}

Result<Value> GridSep(Args args) {
  // The count is tested first, so the arguments are not touched when they are missing.
  if (args.size() != 2 || args[0]->kind() != Value::Kind::Int ||
      args[1]->kind() != Value::Kind::Int) {
    return Fail(Error("gridsep takes two integers"));
  }
  // The index counts from zero. With 7 items, index 2 gives next = 3, a multiple of three, so
  // true; with 6 items, index 5 gives next = 6, which is the last item, so false.
  const std::int64_t next = args[0]->AsInt() + 1;
  return Value(next % 3 == 0 && args[1]->AsInt() != next);
}

// "5 марта 2021" as "2021-03-05", for <time datetime>; empty for any other text.
Result<Value> IsoDate(Args args) {
  if (args.size() != 1 || args[0]->kind() != Value::Kind::String) {
    return Fail(Error("isodate takes one text"));
  }
  return Value(blog::datetime::DateStrToForm(args[0]->AsString()));
}

}  // namespace

std::shared_ptr<const platform::tmpl::Engine> initEngine(const IEnv& env) {
  auto engine = std::make_shared<platform::tmpl::Engine>(kTemplateDir, kTemplateExtension);
  engine->AddFunc("now", Now);
  engine->AddMarkupFunc("noescape");
  engine->AddFunc("gridsep", GridSep);
  engine->AddFunc("isodate", IsoDate);
  engine->AddFunc("version", [&env](Args args) -> Result<Value> {
    if (!args.empty()) return Fail(Error("version takes no arguments"));
    return Value(env.GetStaticVersion());
  });
  engine->AddFunc("opensearch", [&env](Args args) -> Result<Value> {
    if (!args.empty()) return Fail(Error("opensearch takes no arguments"));
    return Value(!env.GetSiteURL().empty());
  });
  engine->AddFunc("activitypub", [&env](Args args) -> Result<Value> {
    if (!args.empty()) return Fail(Error("activitypub takes no arguments"));
    return Value(env.IsActivityPubEnabled());
  });
  engine->AddFunc("ga", [&env](Args args) -> Result<Value> {
    if (!args.empty()) return Fail(Error("ga takes no arguments"));
    return Value(env.IsGAEnabled());
  });
  // A failed load does not stop the function: the caller gets an engine in any case, never null.
  if (Error e = engine->Load()) std::cout << "views: " << e.Text() << "\n" << std::flush;
  return engine;
}

}  // namespace blog::server
