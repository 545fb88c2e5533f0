/*
 * Lists, adds, edits and deletes tags. Adding and editing follow one path: make a FormCheck,
 * decode and validate the body, pass the form and its messages to the write service, then redirect
 * if no messages come back or show the form again if some do. GET requests skip the middle and go
 * straight to RenderForm. Errors returned at any step end the request, and are kept apart from
 * messages, which are meant for the user.
 */
#include "internal/services/handler/admin/tag.hpp"

#include "internal/dto/values.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/models/form_values.hpp"
#include "internal/services/handler/admin/actor.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/writes/tag.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// Shared by the add and edit pages, which differ only in the title and in what the form holds.
Error RenderForm(http::Context& c, const models::TagForm& form, const Messages& errors,
                 std::string_view title) {
  return c.Render("admin/tag_edit",
                  Value::Map{
                      {"form", models::ToValue(form)},
                      {"errors", ToValue(errors)},
                      {"section", "tag"},
                      {"title", title},
                  },
                  "admin/_layout");
}

}  // namespace

http::Handler TagHandler(const writes::TagServices& services) {
  return [services](http::Context& c) -> Error {
    auto tags = services.tags.GetAll(c.RequestContext());
    if (!tags) return tags.error();
    return c.Render("admin/tag",
                    Value::Map{{"tags", dto::ToValue(mapper::ConvertTagModelsToDTO(*tags))},
                               {"section", "tag"}},
                    "admin/_layout");
  };
}

http::Handler AddTagHandler(const writes::TagServices& services) {
  return [services](http::Context& c) -> Error {
    models::TagForm form;
    // Made before the method is checked, so a failure to build the validator shows on GET too and
    // not first when a form is sent.
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;

    if (c.Method() == "POST") {
      auto checked = check->DecodeAndValidate(c, form);
      if (!checked) return checked.error();
      // The handler does not look at the validation messages itself. They are handed to AddTag,
      // whose returned messages alone decide whether the tag counts as saved.
      auto saved =
          writes::AddTag(services, c.RequestContext(), ActorOf(c), form, std::move(*checked));
      if (!saved) return saved.error();
      if (saved->empty()) {
        c.Redirect("/admin/tag");
        return {};
      }
      // Falls through to the form below, which still holds what the user typed.
      errors = std::move(*saved);
    }
    return RenderForm(c, form, errors, "Добавление тега");
  };
}

http::Handler EditTagHandler(const writes::TagServices& services) {
  return [services](http::Context& c) -> Error {
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;
    const std::int64_t id = RouteID(c);
    // Read for both methods, so a POST for a tag that cannot be loaded ends here before the body
    // is decoded.
    auto stored = services.tags.GetByID(c.RequestContext(), id);
    if (!stored) return stored.error();
    // Starts from the stored values, so a GET shows the tag as it is. On POST the body is decoded
    // into this same object, and a refused form comes back with the posted values.
    models::TagForm form{.ID = id, .Tag = stored->Name, .URL = stored->URL};

    if (c.Method() == "POST") {
      auto checked = check->DecodeAndValidate(c, form);
      if (!checked) return checked.error();
      // The id from the route is passed on its own, so the choice of tag does not hang on what
      // decoding left in the form.
      auto saved = writes::UpdateTag(services, c.RequestContext(), ActorOf(c), id, form,
                                     std::move(*checked));
      if (!saved) return saved.error();
      if (saved->empty()) {
        c.Redirect("/admin/tag");
        return {};
      }
      errors = std::move(*saved);
    }
    return RenderForm(c, form, errors, "Редактирование тега");
  };
}

http::Handler DeleteTagHandler(const writes::TagServices& services) {
  return [services](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    auto stored = services.tags.GetByID(ctx, id);
    if (!stored) return stored.error();
    // Only informs the confirmation page whether the tag is in use; its value does not stop a POST
    // in this handler.
    auto used = services.tags.IsUsed(ctx, id);
    if (!used) return used.error();

    // GET only asks for confirmation, and the deletion waits for the POST. The redirect then leads
    // to the list, as this tag's own page is gone.
    if (c.Method() == "POST") {
      if (Error err = writes::DeleteTag(services, ctx, ActorOf(c), id)) return err;
      c.Redirect("/admin/tag");
      return {};
    }
    return c.Render("admin/tag_delete",
                    Value::Map{{"tag", stored->Name}, {"used", *used}, {"section", "tag"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
