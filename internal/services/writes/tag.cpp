#include "internal/services/writes/tag.hpp"

#include "internal/mapper/tag.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

constexpr std::string_view kDuplicateURL = "Тег с данным URL уже существует";
constexpr std::string_view kURLKey = "TagForm.URL";

// The lookup's own error counts as no tag.
void CheckURL(const IServiceProvider& sp, const platform::Context& ctx, const models::TagForm& form,
              std::optional<std::int64_t> ownID, Messages& messages) {
  auto sameURL = sp.GetTagRepository().GetByURL(ctx, form.URL);
  if (sameURL && sameURL->ID != ownID) messages[std::string(kURLKey)] = kDuplicateURL;
}

}  // namespace

platform::Result<Messages> AddTag(const IServiceProvider& sp, const platform::Context& ctx,
                                  const models::TagForm& form, Messages messages) {
  CheckURL(sp, ctx, form, std::nullopt, messages);
  if (!messages.empty()) return messages;
  platform::Error err = Commit(sp, ctx, [&](const platform::Context& tx) {
    return sp.GetTagRepository().Add(tx, mapper::ConvertTagFormToModel(form));
  });
  if (err) return platform::Fail(err);
  return messages;
}

platform::Result<Messages> UpdateTag(const IServiceProvider& sp, const platform::Context& ctx,
                                     std::int64_t id, const models::TagForm& form,
                                     Messages messages) {
  CheckURL(sp, ctx, form, id, messages);
  if (!messages.empty()) return messages;
  platform::Error err = Commit(sp, ctx, [&](const platform::Context& tx) {
    return sp.GetTagRepository().Update(tx, mapper::ConvertTagFormToModel(form));
  });
  if (err) return platform::Fail(err);
  return messages;
}

platform::Error DeleteTag(const IServiceProvider& sp, const platform::Context& ctx,
                          std::int64_t id) {
  return Commit(sp, ctx,
                [&](const platform::Context& tx) { return sp.GetTagRepository().Delete(tx, id); });
}

}  // namespace blog::writes
