/*
 * Turns an error that reaches the HTTP application into a rendered page, choosing its texts by
 * status code and reporting failures other than 404 by mail. The returned handler shares ownership
 * of the container, so the mailer is still there when an error comes late.
 */
#include "internal/server/error_handler.hpp"

#include <string>

#include "internal/helpers/site/site.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/writes/messages.hpp"

namespace blog::server {

namespace {

constexpr int kNotFound = 404;
constexpr int kInternal = 500;

}  // namespace

platform::http::ErrorHandler initErrorHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c,
                              const platform::Error& err) -> platform::Error {
    // An error without a status counts as 500. One with status 405 shows the internal-error texts
    // and the number 500 on the page, while the mail and the response carry 405.
    const int code = err.StatusCode().value_or(kInternal);
    platform::Value::Map data;
    if (code == kNotFound) {
      data["pageTitle"] = "Страница не найдена";
      data["code"] = kNotFound;
      data["text"] = "Запрашиваемая вами страница не найдена";
    } else {
      data["pageTitle"] = "Внутренняя ошибка";
      data["code"] = kInternal;
      // A write that may have been stored after all is worth checking, not repeating blindly.
      data["text"] = err.Is(ErrCommitUnknown()) ? writes::kMayHaveBeenWritten
                                                : "Внутренняя ошибка сервера, идем исправлять...";
      if (!err.Text().empty()) sp->GetFailureMailer().Report(code, err.Text());
    }
    data["headTitle"] = site::kTitle;
    // Reads the title back from the map, so it must come after the branches that set it.
    data[std::string(handler::kHeadKey)] = handler::ErrorPageHead(data["pageTitle"].AsString());
    c.Res().SetStatus(code);
    return c.Render("error", platform::Value(std::move(data)), "_layout");
  };
}

}  // namespace blog::server
