/*
 * Holds the table of admin writes that the tests run against the fakes, each with the exact events
 * it must leave in the journal. An entry's setup prepares the fakes, its run calls one service
 * function, and the journal, the kept cache keys and the URL field say what to expect. A test
 * makes new Fakes, calls setup, then run, and compares. Order counts in the comparison, so a step
 * moved in a service has to be moved here too. Sequences() gives the whole table and Named() one
 * entry of it.
 */
#include "tests/services/writes/sequences.hpp"

#include <algorithm>

#include "internal/services/writes/article.hpp"
#include "internal/services/writes/media.hpp"
#include "internal/services/writes/tag.hpp"

namespace blog::writes {

namespace {

using article_text::Format;

// The URL is fixed, which is why the article events end in "go". The text varies because it has to
// suit the format passed beside the form.
models::ArticleForm ArticleForm(std::int64_t id, std::string text) {
  models::ArticleForm form;
  form.ID = id;
  form.Title = "Go";
  form.URL = "go";
  form.Text = std::move(text);
  form.IsActive = true;
  form.PublishTime = "2021-03-05";
  return form;
}

// A stored row with just the fields that the check for a taken URL needs.
models::Article Article(std::int64_t id, std::string url) {
  models::Article article;
  article.ID = id;
  article.URL = std::move(url);
  return article;
}

models::Tag Tag(std::int64_t id) { return {id, "", ""}; }

// The title stays the same; the URL is what shows up in the tag events, "go" for a new tag and
// "golang" for an edited one.
models::TagForm TagForm(std::int64_t id, std::string url) { return {id, "Go", std::move(url)}; }

// Lets functions that return only an error share the run signature of the form saves. The error is
// passed on as it is, so a test can still compare it with the one it injected; success becomes an
// empty set of messages.
platform::Result<Messages> NoMessages(const platform::Error& err) {
  if (err) return platform::Fail(err);
  return Messages{};
}

// A whole GIF of one pixel.
const std::string kGif = std::string("GIF89a\x01\0\x01\0\x80\0\0", 13) + std::string(6, '\x10') +
                         std::string("\x21\xF9\x04\x01\0\0\0\0", 8) +
                         std::string("\x2C\0\0\0\0\x01\0\x01\0\0", 10) +
                         std::string("\x02\x02\x44\x01\0", 5) + ";";

// Passed to the writes an admin makes. Audit() below spells out the same user and address, so the
// two must change together.
const Actor kActor = {.user = "admin", .address = "10.0.0.1"};

// The journal row the frame writes before its counter and COMMIT.
std::string Audit(std::string_view change) {
  // Audit("tag.add 6 go") gives "audit.Record tag.add 6 go by admin from" and the address. The
  // first word has to stay the step's name, because the frame test cuts an event at its first
  // blank to know which step to fail.
  return "audit.Record " + std::string(change) + " by admin from 10.0.0.1";
}

// For sequences that start from the fakes as constructed, where a committed change empties the
// whole cache.
void Nothing(Fakes&) {}
// Turns on the setting that lets a tag's change empty fewer pages. Articles still empty everything
// under it.
void Affected(Fakes& f) { f.env.cache_flush_affected = true; }

}  // namespace

// Built on the first call and kept until the program ends, so references into it stay valid. An
// entry without keptKeys expects an empty cache. Each entry is also run by the frame tests with
// every step failing in turn; they fail steps by name, so a name should stand only once between
// BEGIN and COMMIT.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {.name = "add article",
       .setup = Nothing,
       .run =
           [](Fakes& f) {
             // The form's id is 0 and the new article gets 7, which the later steps use. Tags 3 1
             // 3 are linked as 3 1, and the Markdown format adds the step that stores the source.
             return AddArticle(f.Articles(), {}, kActor, ArticleForm(0, "# Go"), {}, {3, 1, 3},
                               Format::Markdown);
           },
       .journal = {"articles.GetByURL", "BEGIN", "articles.Add go", "reading.Set 7: 1",
                   "markdown.Set 7: # Go", "links.Add 7: 3 1", "search.Index 7",
                   Audit("article.add 7 go"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"},
       .urlField = "ArticleForm.URL"},
      {.name = "add article, affected",
       .setup = Affected,
       .run =
           [](Fakes& f) {
             // With HTML there is no Markdown step, and with no tags links.Add still runs on an
             // empty list.
             return AddArticle(f.Articles(), {}, kActor, ArticleForm(0, "<p>Go</p>"), {}, {},
                               Format::HTML);
           },
       .journal = {"articles.GetByURL", "BEGIN", "articles.Add go", "reading.Set 7: 1",
                   "links.Add 7: ", "search.Index 7", Audit("article.add 7 go"), "generation.Bump",
                   "COMMIT", "cache.Empty everywhere"},
       .urlField = "ArticleForm.URL"},
      {.name = "edit article once written in Markdown",
       .setup =
           [](Fakes& f) {
             // The stored article has the id and the URL being posted, so the check finds the
             // article itself and lets the save go on.
             f.articles.stored = {Article(4, "go")};
             // Against the posted 3 1 3, tag 1 stays, 3 is added and 5 is deleted.
             f.tags.linked = {Tag(1), Tag(5)};
             // Saving as HTML must clear the Markdown kept from before, or it would no longer
             // agree with the text; hence markdown.Get and then a Set to none.
             f.markdown.stored = "# Go";
           },
       .run =
           [](Fakes& f) {
             // In the journal the revision is kept before articles.Update, while the row still
             // holds the old version.
             return UpdateArticle(f.Articles(), {}, kActor, 4, ArticleForm(4, "<p>Go</p>"), {},
                                  {3, 1, 3}, Format::HTML);
           },
       .journal = {"articles.GetByURL", "BEGIN", "revisions.KeepCurrent 4", "articles.Update 4 go",
                   "reading.Set 4: 1", "tags.GetByArticleID 4", "markdown.Get 4",
                   "markdown.Set 4: none", "links.Add 4: 3", "links.Delete 4: 5", "search.Index 4",
                   Audit("article.edit 4 go"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"},
       .urlField = "ArticleForm.URL"},
      {.name = "delete article",
       .setup = Nothing,
       .run = [](Fakes& f) { return NoMessages(DeleteArticle(f.Articles(), {}, kActor, 4)); },
       .journal = {"BEGIN", "links.DeleteByArticleID 4", "search.Forget 4", "articles.Delete 4",
                   Audit("article.delete 4"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"}},
      {.name = "add tag",
       .setup = Nothing,
       .run = [](Fakes& f) { return AddTag(f.Tags(), {}, kActor, TagForm(0, "go"), {}); },
       .journal = {"tags.GetByURL", "BEGIN", "tags.Add go", Audit("tag.add 6 go"),
                   "generation.Bump", "COMMIT", "cache.Empty everywhere"},
       .urlField = "TagForm.URL"},
      // A new tag is on no page yet: nothing to empty, nothing to tell the other instances.
      {.name = "add tag, affected",
       .setup = Affected,
       .run = [](Fakes& f) { return AddTag(f.Tags(), {}, kActor, TagForm(0, "go"), {}); },
       .journal = {"tags.GetByURL", "BEGIN", "tags.Add go", Audit("tag.add 6 go"), "COMMIT"},
       .keptKeys = Fakes::AllKeys(),
       .urlField = "TagForm.URL"},
      {.name = "edit tag",
       .setup = Nothing,
       .run = [](Fakes& f) { return UpdateTag(f.Tags(), {}, kActor, 5, TagForm(5, "golang"), {}); },
       .journal = {"tags.GetByURL", "BEGIN", "tags.Update 5 golang", Audit("tag.edit 5 golang"),
                   "generation.Bump", "COMMIT", "cache.Empty everywhere"},
       .urlField = "TagForm.URL"},
      {.name = "edit tag, affected, linked to no active article",
       .setup = Affected,
       .run = [](Fakes& f) { return UpdateTag(f.Tags(), {}, kActor, 5, TagForm(5, "golang"), {}); },
       .journal = {"tags.GetByURL", "BEGIN", "tags.IsLinkedToActiveLocked 5",
                   "tags.Update 5 golang", Audit("tag.edit 5 golang"), "generation.Bump", "COMMIT",
                   "cache.Empty tag pages"},
       .keptKeys = Fakes::BlindKeys(),
       .urlField = "TagForm.URL"},
      {.name = "edit tag, affected, linked to an active article",
       .setup =
           [](Fakes& f) {
             Affected(f);
             // The one difference from the entry before: an active article shows the tag, so its
             // pages are stale too and the whole cache goes. The question is asked inside the
             // transaction, before the tag changes.
             f.tags.linkedToActive = true;
           },
       .run = [](Fakes& f) { return UpdateTag(f.Tags(), {}, kActor, 5, TagForm(5, "golang"), {}); },
       .journal = {"tags.GetByURL", "BEGIN", "tags.IsLinkedToActiveLocked 5",
                   "tags.Update 5 golang", Audit("tag.edit 5 golang"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"},
       .urlField = "TagForm.URL"},
      {.name = "delete tag",
       .setup = Nothing,
       .run = [](Fakes& f) { return NoMessages(DeleteTag(f.Tags(), {}, kActor, 5)); },
       .journal = {"BEGIN", "tags.Delete 5", Audit("tag.delete 5"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"}},
      {.name = "delete tag, affected, linked to no active article",
       .setup = Affected,
       .run = [](Fakes& f) { return NoMessages(DeleteTag(f.Tags(), {}, kActor, 5)); },
       .journal = {"BEGIN", "tags.IsLinkedToActiveLocked 5", "tags.Delete 5", Audit("tag.delete 5"),
                   "generation.Bump", "COMMIT", "cache.Empty tag pages"},
       .keptKeys = Fakes::BlindKeys()},
      {.name = "add media",
       .setup = Nothing,
       .run = [](Fakes& f) -> platform::Result<Messages> {
         // One file, whose event shows its name without the extension. The fakes know no file with
         // the same hash, so it is added, and its variants are asked for only after the COMMIT.
         auto outcomes = AddMedia(f.Media(), {}, kActor, {{"dot.gif", kGif}});
         // What became of each file is left out, as run can return only messages or an error.
         if (!outcomes) return platform::Fail(outcomes.error());
         return Messages{};
       },
       .journal = {"BEGIN", "media.GetBySha256", "media.Add dot", Audit("media.add 9"),
                   "generation.Bump", "COMMIT", "cache.Empty everywhere",
                   "pictures.MakeVariantsSoon 9"}},
      {.name = "delete media",
       .setup = Nothing,
       .run = [](Fakes& f) { return NoMessages(DeleteMedia(f.Media(), {}, kActor, 9)); },
       .journal = {"BEGIN", "media.Delete 9", Audit("media.delete 9"), "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"}},
      // Made by the server itself: no journal row.
      {.name = "store a picture's copies",
       .setup = Nothing,
       .run =
           [](Fakes& f) { return NoMessages(StoreMediaVariants(f.Commit(), f.media, {}, 9, {})); },
       .journal = {"BEGIN", "media.SetVariants 9", "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"}},
      {.name = "replace a picture stored as uploaded",
       .setup = Nothing,
       .run =
           [](Fakes& f) {
             blog::models::Media old;
             // Only the id is needed for the event. The call takes no actor, so, as with the
             // copies above, no audit row is expected.
             old.ID = 9;
             return NoMessages(ReplaceStoredMedia(f.Commit(), f.media, {}, old, "bytes"));
           },
       .journal = {"BEGIN", "media.ReplaceFile 9", "generation.Bump", "COMMIT",
                   "cache.Empty everywhere"}},
  };
  return sequences;
}

const Sequence& Named(std::string_view name) {
  // The name must be one from the table: the search result is dereferenced without a check, and a
  // misspelt name would read past the end. Names must also be unique, since the first match is
  // taken.
  return *std::ranges::find(Sequences(), name, &Sequence::name);
}

}  // namespace blog::writes
