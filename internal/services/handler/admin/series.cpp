/*
 * Runs the series page, where the list and the form for a new series share one template. A POST
 * reads three fields and gives them to AddSeries; an empty set of messages means the series was
 * saved and the browser is sent back to the list. Otherwise the request carries on along the GET
 * path, so the same page appears with the messages and the typed values. Removal goes straight to
 * DeleteSeries and returns to the list.
 */
#include "internal/services/handler/admin/series.hpp"

#include "internal/models/optional_text.hpp"
#include "internal/platform/form/first_value.hpp"
#include "internal/services/handler/admin/actor.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/writes/series.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// Reads one field by name. This form does not go through FormCheck as the tag form does, so its
// messages come from AddSeries alone.
std::string Posted(const http::Context& c, std::string_view name) {
  return platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), name);
}

}  // namespace

http::Handler SeriesHandler(const writes::SeriesServices& services) {
  return [services](http::Context& c) -> Error {
    // On GET both stay empty, which renders a blank form without messages.
    writes::SeriesForm form;
    Messages errors;
    if (c.Method() == "POST") {
      form = {.Title = Posted(c, "title"),
              .URL = Posted(c, "url"),
              .Description = Posted(c, "description")};
      auto saved = writes::AddSeries(services, c.RequestContext(), ActorOf(c), form);
      if (!saved) return saved.error();
      // The redirect makes a reload of the page repeat the GET of the list and not the POST.
      if (saved->empty()) {
        c.Redirect("/admin/series");
        return {};
      }
      errors = std::move(*saved);
    }
    // Read after the save attempt and also when it was refused, because the page always shows the
    // list beside the form.
    auto all = services.series.GetAll(c.RequestContext());
    if (!all) return all.error();
    Value::List list;
    for (const models::Series& s : *all) {
      list.push_back(Value::Map{{"ID", s.ID},
                                {"URL", s.URL},
                                {"Title", s.Title},
                                {"Description", models::TextOf(s.Description)}});
    }
    return c.Render("admin/series",
                    Value::Map{{"series", std::move(list)},
                               {"form", Value::Map{{"Title", form.Title},
                                                   {"URL", form.URL},
                                                   {"Description", form.Description}}},
                               {"errors", ToValue(errors)},
                               {"section", "series"}},
                    "admin/_layout");
  };
}

http::Handler DeleteSeriesHandler(const writes::SeriesServices& services) {
  return [services](http::Context& c) -> Error {
    if (Error err = writes::DeleteSeries(services, c.RequestContext(), ActorOf(c), RouteID(c)))
      return err;
    c.Redirect("/admin/series");
    return {};
  };
}

}  // namespace blog::handler::admin
