/*
 * Adds and deletes article series and checks the place in a series that an article form asks for.
 * Bad input becomes messages keyed by form field, while database failures come back as errors.
 * Adding checks the fields first and opens a transaction only when no message remains; the check
 * of an article's place only reads, and leaves the writing to its caller.
 */
#include "internal/services/writes/series.hpp"

#include "internal/platform/text/integer.hpp"
#include "internal/platform/text/utf8.hpp"
#include "internal/services/writes/form_save.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

constexpr URLField kURL = {.field = "SeriesForm.URL",
                           .uniqueKey = "series_url",
                           .taken = "Серия с данным URL уже существует"};
constexpr std::size_t kMaxLength = 255;

// The limit counts characters, not bytes: 255 Cyrillic letters pass although they take 510 bytes
// in UTF-8. An empty value gets the "required" message alone.
void CheckField(std::string_view key, std::string_view label, std::string_view value,
                Messages& messages) {
  if (value.empty()) {
    messages[std::string(key)] = std::string(label) + " обязательное поле";
  } else if (platform::text::CountCharacters(value) > kMaxLength) {
    messages[std::string(key)] = std::string(label) + " должен содержать максимум 255 символов";
  }
}

}  // namespace

platform::Result<Messages> AddSeries(const SeriesServices& services, const platform::Context& ctx,
                                     const Actor& actor, const SeriesForm& form) {
  Messages messages;
  CheckField("SeriesForm.Title", "Название", form.Title, messages);
  CheckField("SeriesForm.URL", "URL", form.URL, messages);
  // The lookup is skipped when the URL already has a message. It runs before the transaction, so
  // another save can still take the URL in between; the unique key then refuses the row and
  // FailedSave gives the same message.
  if (!messages.contains(std::string(kURL.field)) && services.series.GetByURL(ctx, form.URL))
    messages[std::string(kURL.field)] = kURL.taken;
  if (!messages.empty()) return messages;
  std::vector<AuditChange> changes;
  platform::Error err =
      Commit(services.commit, ctx, actor, changes,
             [&](const platform::Context& tx) -> platform::Result<Reach> {
               // An empty description is stored as no value, not as an empty text.
               const models::OptionalText description =
                   form.Description.empty() ? models::OptionalText()
                                            : models::OptionalText(form.Description);
               auto id = services.series.Add(
                   tx, {.ID = 0, .URL = form.URL, .Title = form.Title, .Description = description});
               if (!id) return platform::Fail(id.error());
               // The id is known only now, so the journal entry is made inside the steps.
               // Assigning the whole list, not appending, keeps it at one entry when the
               // transaction is retried.
               changes = {{.action = "series.add", .objectID = *id, .url = form.URL}};
               return Reach::kNowhere;  // no article is in it yet
             });
  if (err) return FailedSave(err, kURL);
  return messages;
}

// The form isn't at hand here, so the journal row names the series by its id alone.
platform::Error DeleteSeries(const SeriesServices& services, const platform::Context& ctx,
                             const Actor& actor, std::int64_t id) {
  return Commit(services.commit, ctx, actor,
                {{.action = "series.delete", .objectID = id, .url = {}}},
                [&](const platform::Context& tx) { return services.series.Delete(tx, id); });
}

// An empty place without a message means no series, and an empty one with a message means a
// refused choice. A place already held is returned together with its message, so the caller must
// look at `messages` before using the result.
platform::Result<std::optional<models::SeriesPlace>> ChosenPlace(ISeriesRepository& series,
                                                                 const platform::Context& ctx,
                                                                 const SeriesChoice& choice,
                                                                 std::optional<std::int64_t> ownID,
                                                                 Messages& messages) {
  // The position isn't looked at in this case, so a number left in the form does no harm.
  if (choice.series.empty() || choice.series == "0") return std::optional<models::SeriesPlace>();
  const std::optional<std::int64_t> seriesID = platform::text::ParseInt64(choice.series);
  if (!seriesID || !series.GetByID(ctx, *seriesID)) {
    messages["ArticleForm.Series"] = "Такой серии нет";
    return std::optional<models::SeriesPlace>();
  }
  const std::optional<std::int64_t> position = platform::text::ParseInt64(choice.position);
  // The limits are inclusive: 1 and 1000 pass, 0 and 1001 don't.
  if (!position || *position < 1 || *position > kMaxSeriesPosition) {
    messages["ArticleForm.SeriesPosition"] = "Номер части — целое число от 1 до 1000";
    return std::optional<models::SeriesPlace>();
  }
  const models::SeriesPlace place{.SeriesID = *seriesID, .Position = *position};
  auto holder = series.ArticleAt(ctx, place);
  if (!holder) return platform::Fail(holder.error());
  // An article may keep its own place: if article 7 holds part 2 and is saved there again, holder
  // and `ownID` are equal. Without an `ownID`, any holder counts as another article.
  if (*holder && *holder != ownID)
    messages["ArticleForm.SeriesPosition"] = "Эта часть серии уже есть: выберите другой номер";
  return std::optional(place);
}

}  // namespace blog::writes
