#include "internal/services/handler/admin/article.hpp"

#include <algorithm>

#include "internal/dto/values.hpp"
#include "internal/mapper/article.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/models/form_values.hpp"
#include "internal/platform/form/first_value.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/handler/errors.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

constexpr std::string_view kDuplicateURL = "Статья с данным URL уже существует";
constexpr std::string_view kURLKey = "ArticleForm.URL";

Error RenderForm(http::Context& c, Value form, const Messages& errors, Value tags,
                 std::string_view title, bool showApply) {
  return c.Render("admin/article_edit",
                  Value::Map{
                      {"form", std::move(form)},
                      {"errors", ToValue(errors)},
                      {"tags", std::move(tags)},
                      {"section", "article"},
                      {"title", title},
                      {"show_apply", showApply},
                  },
                  "admin/_layout");
}

platform::Result<Value> AllTags(const IServiceProvider& sp, const platform::Context& ctx) {
  auto tags = sp.GetTagRepository().GetAll(ctx);
  if (!tags) return platform::Fail(tags.error());
  return dto::ToValue(mapper::ConvertTagModelsToDTO(*tags));
}

// The posted ids that are not linked yet, in posted order, and the linked tags that are no longer
// chosen, in stored order.
struct LinkChanges {
  std::vector<std::int64_t> add;
  std::vector<std::int64_t> remove;
};

LinkChanges DiffLinks(const std::vector<std::int64_t>& posted,
                      const std::vector<models::Tag>& linked,
                      const std::map<std::int64_t, bool>& chosen) {
  LinkChanges changes;
  for (std::int64_t id : posted) {
    const bool isLinked =
        std::ranges::any_of(linked, [&](const models::Tag& t) { return t.ID == id; });
    if (!isLinked) changes.add.push_back(id);
  }
  for (const models::Tag& t : linked) {
    if (!chosen.contains(t.ID)) changes.remove.push_back(t.ID);
  }
  return changes;
}

}  // namespace

http::Handler ArticleHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    auto stored = sp->GetArticleRepository().GetAll(c.RequestContext());
    if (!stored) return stored.error();
    auto articles = mapper::ConvertArticleModelsToDTO(*stored);
    if (!articles) return articles.error();
    return c.Render("admin/article",
                    Value::Map{{"articles", dto::ToValue(*articles)}, {"section", "article"}},
                    "admin/_layout");
  };
}

http::Handler AddArticleHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;
    models::ArticleForm form;
    auto tags = AllTags(*sp, ctx);
    if (!tags) return tags.error();

    if (c.Method() == "POST") {
      auto failed = check->DecodeAndValidate(c, form);
      if (!failed) return failed.error();
      errors = std::move(*failed);
      if (sp->GetArticleRepository().GetByURL(ctx, form.URL))
        errors[std::string(kURLKey)] = kDuplicateURL;
      auto ids = ReadTagIDs(form);
      if (!ids) return ids.error();

      if (errors.empty()) {
        auto id = sp->GetArticleRepository().Add(ctx, mapper::ConvertArticleFormToModel(form));
        if (!id) return id.error();
        if (!form.Tags.empty()) {
          if (Error err = sp->GetArticleTagRepository().Add(ctx, *id, *ids)) return err;
        }
        sp->GetCacheService().FlushAll();
        c.Redirect("/admin");
        return {};
      }
    }
    return RenderForm(c, models::ToValue(form), errors, std::move(*tags), "Добавление статьи",
                      false);
  };
}

http::Handler EditArticleHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;
    const std::int64_t id = RouteID(c);

    auto stored = sp->GetArticleRepository().GetByID(ctx, id);
    if (!stored) return IsNoRows(stored.error()) ? NotFound() : stored.error();
    auto linked = sp->GetTagRepository().GetByArticleID(ctx, id);
    if (!linked) return linked.error();
    auto tags = AllTags(*sp, ctx);
    if (!tags) return tags.error();

    Value formValue;
    if (c.Method() == "GET") {
      auto form = mapper::ConvertArticleModelToForm(*stored, *linked);
      if (!form) return form.error();
      formValue = models::ToValue(*form);
    } else if (c.Method() == "POST") {
      models::ArticleForm form;
      form.ID = id;
      auto failed = check->DecodeAndValidate(c, form);
      if (!failed) return failed.error();
      errors = std::move(*failed);
      auto sameURL = sp->GetArticleRepository().GetByURL(ctx, form.URL);
      if (sameURL && sameURL->ID != id) errors[std::string(kURLKey)] = kDuplicateURL;
      auto ids = ReadTagIDs(form);
      if (!ids) return ids.error();

      if (errors.empty()) {
        if (Error err =
                sp->GetArticleRepository().Update(ctx, mapper::ConvertArticleFormToModel(form))) {
          return err;
        }
        const LinkChanges changes = DiffLinks(*ids, *linked, form.ActiveTags);
        if (!changes.add.empty()) {
          if (Error err = sp->GetArticleTagRepository().Add(ctx, id, changes.add)) return err;
        }
        if (!changes.remove.empty()) {
          if (Error err = sp->GetArticleTagRepository().Delete(ctx, id, changes.remove)) return err;
        }
        sp->GetCacheService().FlushAll();

        std::string action =
            platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), "action");
        if (action.empty() || action == "save") {
          c.Redirect("/admin");
          return {};
        }
      }
      formValue = models::ToValue(form);
    }
    return RenderForm(c, std::move(formValue), errors, std::move(*tags), "Редактирование статьи",
                      true);
  };
}

http::Handler DeleteArticleHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    auto stored = sp->GetArticleRepository().GetByID(ctx, id);
    if (!stored) return stored.error();

    if (c.Method() == "POST") {
      if (Error err = sp->GetArticleTagRepository().DeleteByArticleID(ctx, id)) return err;
      if (Error err = sp->GetArticleRepository().Delete(ctx, id)) return err;
      sp->GetCacheService().FlushAll();
      c.Redirect("/admin");
      return {};
    }
    return c.Render("admin/article_delete",
                    Value::Map{{"article", stored->Title}, {"section", "article"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
