#include "internal/services/writes/tag.hpp"

#include "internal/mapper/tag.hpp"
#include "internal/services/writes/form_save.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

constexpr URLField kURL = {
    .field = "TagForm.URL", .uniqueKey = "tag_url", .taken = "Тег с данным URL уже существует"};

// The lookup's own error counts as no tag.
void CheckURL(const TagServices& services, const platform::Context& ctx,
              const models::TagForm& form, std::optional<std::int64_t> ownID, Messages& messages) {
  auto sameURL = services.tags.GetByURL(ctx, form.URL);
  if (sameURL && sameURL->ID != ownID) messages[std::string(kURL.field)] = kURL.taken;
}

// How far editing or deleting the tag reaches: with no active article linked to it, only its
// own pages show it. Decided before the tag's row is written, under the locks that keep an
// article save from linking or publishing in between (IsLinkedToActiveLocked); only when the
// cache is emptied by reach at all.
platform::Result<Reach> ReachOfTag(const TagServices& services, const platform::Context& tx,
                                   std::int64_t id) {
  if (!services.commit.env.IsCacheFlushAffected()) return Reach::kEverywhere;
  auto shown = services.tags.IsLinkedToActiveLocked(tx, id);
  if (!shown) return platform::Fail(shown.error());
  return *shown ? Reach::kEverywhere : Reach::kTagPages;
}

}  // namespace

platform::Result<Messages> AddTag(const TagServices& services, const platform::Context& ctx,
                                  const Actor& actor, const models::TagForm& form,
                                  Messages messages) {
  CheckURL(services, ctx, form, std::nullopt, messages);
  if (!messages.empty()) return messages;
  std::vector<AuditChange> changes;
  platform::Error err =
      Commit(services.commit, ctx, actor, changes,
             [&](const platform::Context& tx) -> platform::Result<Reach> {
               auto id = services.tags.Add(tx, mapper::ConvertTagFormToModel(form));
               if (!id) return platform::Fail(id.error());
               changes = {{.action = "tag.add", .objectID = *id, .url = form.URL}};
               return Reach::kNowhere;
             });
  if (err) return FailedSave(err, kURL);
  return messages;
}

platform::Result<Messages> UpdateTag(const TagServices& services, const platform::Context& ctx,
                                     const Actor& actor, std::int64_t id,
                                     const models::TagForm& form, Messages messages) {
  CheckURL(services, ctx, form, id, messages);
  if (!messages.empty()) return messages;
  const std::vector<AuditChange> changes = {
      {.action = "tag.edit", .objectID = form.ID, .url = form.URL}};
  platform::Error err = Commit(
      services.commit, ctx, actor, changes,
      [&](const platform::Context& tx) -> platform::Result<Reach> {
        // The row written is the form's: a posted id replaces the route's.
        auto reach = ReachOfTag(services, tx, form.ID);
        if (!reach) return reach;
        if (platform::Error failed = services.tags.Update(tx, mapper::ConvertTagFormToModel(form)))
          return platform::Fail(failed);
        return reach;
      });
  if (err) return FailedSave(err, kURL);
  return messages;
}

platform::Error DeleteTag(const TagServices& services, const platform::Context& ctx,
                          const Actor& actor, std::int64_t id) {
  return Commit(services.commit, ctx, actor, {{.action = "tag.delete", .objectID = id, .url = {}}},
                [&](const platform::Context& tx) -> platform::Result<Reach> {
                  auto reach = ReachOfTag(services, tx, id);
                  if (!reach) return reach;
                  // Its links, all to inactive articles when the reach is the tag pages, go with
                  // it.
                  if (platform::Error failed = services.tags.Delete(tx, id))
                    return platform::Fail(failed);
                  return reach;
                });
}

}  // namespace blog::writes
