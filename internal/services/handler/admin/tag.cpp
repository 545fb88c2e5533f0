#include "internal/services/handler/admin/tag.hpp"

#include <optional>

#include "internal/dto/values.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/models/form_values.hpp"
#include "internal/services/handler/admin/form_page.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

constexpr std::string_view kDuplicateURL = "Тег с данным URL уже существует";
constexpr std::string_view kURLKey = "TagForm.URL";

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

// Decodes and validates the posted tag form; a URL that another tag has is refused too. On the
// edit page the tag keeping its own URL is no conflict.
platform::Result<Messages> CheckPosted(http::Context& c, FormCheck& check, ITagRepository& tags,
                                       models::TagForm& form, std::optional<std::int64_t> ownID) {
  auto errors = check.DecodeAndValidate(c, form);
  if (!errors) return errors;
  auto sameURL = tags.GetByURL(c.RequestContext(), form.URL);
  if (sameURL && sameURL->ID != ownID) (*errors)[std::string(kURLKey)] = kDuplicateURL;
  return errors;
}

}  // namespace

http::Handler TagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    auto tags = sp->GetTagRepository().GetAll(c.RequestContext());
    if (!tags) return tags.error();
    return c.Render("admin/tag",
                    Value::Map{{"tags", dto::ToValue(mapper::ConvertTagModelsToDTO(*tags))},
                               {"section", "tag"}},
                    "admin/_layout");
  };
}

http::Handler AddTagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    models::TagForm form;
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;

    if (c.Method() == "POST") {
      auto checked = CheckPosted(c, *check, sp->GetTagRepository(), form, std::nullopt);
      if (!checked) return checked.error();
      errors = std::move(*checked);
      if (errors.empty()) {
        if (Error err = sp->GetTagRepository().Add(c.RequestContext(),
                                                   mapper::ConvertTagFormToModel(form))) {
          return err;
        }
        sp->GetCacheService().FlushAll();
        c.Redirect("/admin/tag");
        return {};
      }
    }
    return RenderForm(c, form, errors, "Добавление тега");
  };
}

http::Handler EditTagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;
    const std::int64_t id = RouteID(c);
    auto stored = sp->GetTagRepository().GetByID(c.RequestContext(), id);
    if (!stored) return stored.error();
    models::TagForm form{.ID = id, .Tag = stored->Name, .URL = stored->URL};

    if (c.Method() == "POST") {
      auto checked = CheckPosted(c, *check, sp->GetTagRepository(), form, id);
      if (!checked) return checked.error();
      errors = std::move(*checked);
      if (errors.empty()) {
        if (Error err = sp->GetTagRepository().Update(c.RequestContext(),
                                                      mapper::ConvertTagFormToModel(form))) {
          return err;
        }
        sp->GetCacheService().FlushAll();
        c.Redirect("/admin/tag");
        return {};
      }
    }
    return RenderForm(c, form, errors, "Редактирование тега");
  };
}

http::Handler DeleteTagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    auto stored = sp->GetTagRepository().GetByID(ctx, id);
    if (!stored) return stored.error();
    auto used = sp->GetTagRepository().IsUsed(ctx, id);
    if (!used) return used.error();

    if (c.Method() == "POST") {
      if (Error err = sp->GetTagRepository().Delete(ctx, id)) return err;
      sp->GetCacheService().FlushAll();
      c.Redirect("/admin/tag");
      return {};
    }
    return c.Render("admin/tag_delete",
                    Value::Map{{"tag", stored->Name}, {"used", *used}, {"section", "tag"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
