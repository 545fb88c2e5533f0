#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/services/importer/report.hpp"
#include "internal/services/importer/uploads.hpp"
#include "internal/services/writes/import.hpp"

namespace blog::importer {

// One item of an export on its way in: the article, what the report calls it ("запись 12
// «Заголовок»"), and the notes the report gets once it is written.
struct Pending {
  writes::ImportedArticle article;
  std::string named;
  std::vector<std::string> notes;
};

// Gathers the articles of an import into batches and writes each in a transaction of its own
// through the write owner, counting what each wrote into the report.
class Batches {
 public:
  static constexpr std::size_t kSize = 100;
  // A batch is written sooner once its pictures hold this much.
  static constexpr std::size_t kPictureBytes = 32u << 20;

  Batches(const writes::ImportServices& services, const platform::Context& ctx, const Actor& actor,
          Report& report)
      : services_(services), ctx_(ctx), actor_(actor), report_(report) {}

  // Writes the batch once it is full, by articles or by the bytes of their pictures.
  platform::Error Add(const std::string& source, Pending pending);
  // Writes what is gathered.
  platform::Error Flush();

 private:
  const writes::ImportServices& services_;
  const platform::Context& ctx_;
  const Actor& actor_;
  Report& report_;
  std::string source_;
  std::vector<Pending> pending_;
  std::size_t pictureBytes_ = 0;
};

// The text cut to a column's 255 characters, with a line in the report when it was longer.
std::string Fitted(std::string text, std::string_view what, const std::string& named,
                   Report& report);

// The pictures at `addresses` (into the other blog's pictures folder, after `marker`) taken
// from `pictures` into the article's, so that the library's addresses replace them; those it
// cannot take are reported and their links stay. An image address the column cannot hold and
// no picture replaces is dropped.
void TakePictures(const std::vector<std::string>& addresses, const UploadsFolder* pictures,
                  std::string_view marker, Pending& pending, Report& report);

// Every address in a src="…" or href="…" attribute of the HTML that holds `marker`, each once,
// in order of appearance.
std::vector<std::string> AddressesWith(std::string_view html, std::string_view marker);

}  // namespace blog::importer
