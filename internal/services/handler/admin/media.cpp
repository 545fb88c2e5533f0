/*
 * Shows the picture library, takes uploads into it and confirms deletions. A POST to the library
 * page first passes through Upload, which either sets one message for the whole form or collects
 * an outcome for each file; the library is then read afresh and rendered with that result.
 * Deletion looks the picture up, asks on GET and removes it on POST. Nothing is kept between
 * requests, as the handlers hold only their copy of the services.
 */
#include "internal/services/handler/admin/media.hpp"

#include <string>
#include <vector>

#include "internal/dto/values.hpp"
#include "internal/mapper/media.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/http/limits.hpp"
#include "internal/services/handler/admin/actor.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/responsive_pictures.hpp"
#include "internal/services/writes/media.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// One form may carry at most this many files; the 4 MiB body limit covers them all.
constexpr std::size_t kMaxFiles = 20;
// What the files of one form may take together: the body limit less room for the form's framing
// of that many files.
constexpr std::int64_t kMaxFileBytes = platform::http::kBodyLimit - 16384;

// What an upload leaves for the page to show. Upload fills at most one of the two: a form-wide
// message when no file was processed, or the outcomes. A plain GET leaves both empty.
struct Page {
  std::string formError;
  std::vector<writes::UploadOutcome> outcomes;
};

// Keeps refused files in the list as well; Stored tells them apart, with Message beside it.
Value ToValue(const std::vector<writes::UploadOutcome>& outcomes) {
  Value::List list;
  for (const writes::UploadOutcome& o : outcomes) {
    list.push_back(Value::Map{{"Name", o.clientName},
                              {"Message", o.message},
                              {"Stored", o.stored},
                              {"Address", o.address}});
  }
  return list;
}

// Each picture with its copies, and the snippet that offers them.
platform::Result<std::vector<dto::MediaDTO>> Library(const platform::Context& ctx,
                                                     IMediaRepository& repository) {
  auto media = repository.GetAll(ctx);
  if (!media) return platform::Fail(media.error());
  // All ids go into one call, so the number of repository reads stays at two however large the
  // library is.
  std::vector<std::int64_t> ids;
  for (const models::Media& m : *media) ids.push_back(m.ID);
  auto variants = repository.GetVariants(ctx, ids);
  if (!variants) return platform::Fail(variants.error());
  std::vector<dto::MediaDTO> library = mapper::ConvertMediaModelsToDTO(*media, *variants);
  // Relies on the mapper returning one entry for each picture in the same order, since library[i]
  // and (*media)[i] are taken as the same picture. The inner loop picks that picture's copies out
  // of the common list by MediaID.
  for (std::size_t i = 0; i < library.size(); ++i) {
    std::vector<models::MediaVariant> own;
    for (const models::MediaVariant& v : *variants) {
      if (v.MediaID == (*media)[i].ID) own.push_back(v);
    }
    // A picture without copies keeps what the mapper gave it; otherwise its plain HTML is wrapped
    // together with the copies.
    if (!own.empty()) library[i].Responsive = InPicture((*media)[i], own, library[i].HTML);
  }
  return library;
}

// The limits are passed to the template from the same constants, so the page and the check in
// Upload cannot name different file counts.
Error RenderLibrary(http::Context& c, const writes::MediaServices& library, const Page& page) {
  auto media = Library(c.RequestContext(), library.media);
  if (!media) return media.error();
  return c.Render("admin/media",
                  Value::Map{
                      {"media", dto::ToValue(*media)},
                      {"formError", page.formError},
                      {"outcomes", ToValue(page.outcomes)},
                      {"maxFiles", static_cast<std::int64_t>(kMaxFiles)},
                      {"maxFileBytes", kMaxFileBytes},
                      {"section", "media"},
                      {"title", "Библиотека картинок"},
                  },
                  "admin/_layout");
}

// The files the form carries; a file input left empty sends a part without name and bytes.
platform::Result<Page> Upload(const http::Context& c, const writes::MediaServices& library) {
  Page page;
  auto parts = platform::form::ParseMultipartFiles(c.Header("Content-Type"), c.Body());
  if (!parts) {
    // A form that cannot be parsed is reported on the page and not as an error, so the user still
    // gets the library and can try again.
    page.formError = "Форму не удалось прочитать: отправьте файлы полем выбора файлов.";
    return page;
  }
  std::vector<writes::Upload> files;
  for (const platform::form::FilePart& part : *parts) {
    // Both have to be empty to skip the part. A named file of zero bytes goes on to AddMedia and
    // counts towards the limit.
    if (part.fileName.empty() && part.content.empty()) continue;
    files.push_back({part.fileName, part.content});
  }
  if (files.empty()) {
    // The count is checked before anything is stored, so a form is refused as a whole: 20 files go
    // on, 21 store none.
    page.formError = "Выберите один или несколько файлов.";
  } else if (files.size() > kMaxFiles) {
    page.formError = "За один раз можно загрузить не больше " + std::to_string(kMaxFiles) +
                     " файлов, выбрано " + std::to_string(files.size()) + ". Ничего не сохранено.";
  } else {
    // An error here ends the request. A problem with a single file is expected in its outcome
    // instead, beside the files that were stored.
    auto outcomes = writes::AddMedia(library, c.RequestContext(), ActorOf(c), files);
    if (!outcomes) return platform::Fail(outcomes.error());
    page.outcomes = std::move(*outcomes);
  }
  return page;
}

}  // namespace

http::Handler MediaHandler(const writes::MediaServices& library) {
  return [library](http::Context& c) -> Error {
    Page page;
    if (c.Method() == "POST") {
      auto uploaded = Upload(c, library);
      if (!uploaded) return uploaded.error();
      // There is no redirect after an upload, because the outcomes exist only in this request. The
      // library is read after this point, so new pictures are already in the list.
      page = std::move(*uploaded);
    }
    return RenderLibrary(c, library, page);
  };
}

http::Handler DeleteMediaHandler(const writes::MediaServices& library) {
  return [library](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    auto file = library.media.GetFile(ctx, id);
    // Looked up before the method is checked, so a missing picture stops a POST as well and
    // DeleteMedia is not called for it.
    if (!file) return NotFoundIfNoRows(file.error());

    if (c.Method() == "POST") {
      if (Error err = writes::DeleteMedia(library, ctx, ActorOf(c), id)) return err;
      c.Redirect("/admin/media");
      return {};
    }
    // A partial model, filled just enough for MediaAddress; its other fields keep their defaults
    // and must not be relied on.
    models::Media media;
    media.ID = id;
    media.Name = file->Name;
    media.MediaType = file->MediaType;
    return c.Render("admin/media_delete",
                    Value::Map{{"name", file->Name},
                               {"address", mapper::MediaAddress(media)},
                               {"section", "media"},
                               {"title", "Удаление картинки"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
