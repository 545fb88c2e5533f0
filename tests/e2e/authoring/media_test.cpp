/*
 * Drives the picture library from both sides: files go in through the admin upload form, and come
 * out through the admin list and the public /media/ addresses, with the database rows checked in
 * between. An address joins the row's id to a name made from the uploaded file's name, as in
 * /media/1-dot.png. The tests write id 1 out literally, so each needs a media table that is empty
 * at its start and numbers its rows from 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal/platform/digest/sha256.hpp"
#include "tests/e2e/admin/admin_site.hpp"
#include "tests/e2e/authoring/upload.hpp"
#include "tests/support/pictures/pictures.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using MediaLibrary = AdminSite;

std::string Png(int width, int height) { return test_pictures::Png(width, height); }

TEST_F(MediaLibrary, UploadsAreCheckedByTheirContent) {
  // A PNG ends with an empty IEND chunk of 12 bytes, so cut.png, which lacks the last 12, still
  // begins as a proper picture and can be refused only by looking at its end.
  const std::string png = Png(640, 480);
  const HttpReply page =
      Upload(*this, {
                        {"empty.png", ""},
                        {"cut.png", png.substr(0, png.size() - 12)},
                        {"page.png", "<!DOCTYPE html><html><script>x</script>"},
                        {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                        {"../../etc/Схема БД.PNG", png},
                        {"again.png", png},
                    });
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("«empty.png»: пустой файл"));
  for (std::string_view refused : {"cut.png", "page.png", "drawing.svg"}) {
    EXPECT_THAT(page.body, HasSubstr("«" + std::string(refused) +
                                     "»: не картинка PNG, JPEG, GIF или WebP, или файл обрезан"));
  }
  // The message repeats the name as it was sent, while the stored name drops the directories and
  // the extension and turns "Схема БД" into "skhema-bd". The picture is stored although the files
  // before it in the form were refused.
  EXPECT_THAT(
      page.body,
      HasSubstr("«../../etc/Схема БД.PNG»: загружен — <a href=\"/media/1-skhema-bd.png\">"));
  // The link leads to picture 1, so a file is also compared with those stored earlier from the
  // same form.
  EXPECT_THAT(page.body, HasSubstr("«again.png»: уже есть в библиотеке, второй раз не сохранён — "
                                   "<a href=\"/media/1-skhema-bd.png\">"));

  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', id, name, media_type, width, height) FROM media"),
              ElementsAre("1 skhema-bd image/png 640 480"));
  // The database works out the hash and the length again from the stored bytes, independently of
  // the values the server wrote.
  EXPECT_THAT(Column("SELECT sha256 = SHA2(bytes, 256) AND size = LENGTH(bytes) FROM media"),
              ElementsAre("1"));

  // The same bytes in a later form are still stored once.
  EXPECT_THAT(Upload(*this, {{"third.png", png}}).body, HasSubstr("уже есть в библиотеке"));
  EXPECT_EQ(Count("media"), 1u);
}

TEST_F(MediaLibrary, AFormOfTooManyFilesStoresNone) {
  std::vector<File> files;
  // Heights run from 1 to 100, so no two files are alike and none could be left out as a
  // duplicate. An empty table then shows that the limit refuses the whole form instead of keeping
  // its first 20 files.
  for (int i = 0; i < 100; ++i) files.push_back({"p" + std::to_string(i) + ".png", Png(1, 1 + i)});
  const HttpReply page = Upload(*this, files);
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("За один раз можно загрузить не больше 20 файлов, выбрано 100"));
  EXPECT_EQ(Count("media"), 0u);

  // A browser sends a part with no name and no content when nothing was chosen; that is told apart
  // from a named empty file, which gets its own message.
  EXPECT_THAT(Upload(*this, {{"", ""}}).body, HasSubstr("Выберите один или несколько файлов"));
  EXPECT_THAT(PostForm("/admin/media", {{"files", "x"}}).body,
              HasSubstr("Форму не удалось прочитать"));
}

TEST_F(MediaLibrary, PicturesAreServedWithTheirTypeTagAndAYearsCaching) {
  ASSERT_EQ(Upload(*this, {{"dot.png", Png(2, 3)}}).status, 200);
  const std::string sha = Column("SELECT sha256 FROM media").at(0);

  for (int request = 0; request < 2; ++request) {  // from the database, then from memory
    const HttpReply file = Raw("GET", "/media/1-dot.png");
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(platform::digest::Sha256Hex(file.body), sha);
    EXPECT_EQ(file.Header("Content-Type"), "image/png");
    EXPECT_EQ(file.Header("ETag"), "\"" + sha + "\"");
    // 31536000 seconds are 365 days.
    EXPECT_EQ(file.Header("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(file.Header("X-Content-Type-Options"), "nosniff");
  }
  // The quotes belong to the tag, so the request must send them back for the tags to match.
  const HttpReply again = Raw("GET", "/media/1-dot.png", {{"If-None-Match", "\"" + sha + "\""}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(Raw("HEAD", "/media/1-dot.png").Header("Content-Type"), "image/png");

  ExpectNotFoundPage(Raw("GET", "/media/2-dot.png"));
  ExpectNotFoundPage(Raw("GET", "/media/dot.png"));
  // Twenty nines do not fit in 64 bits (the largest unsigned value is 18446744073709551615), and
  // such an id must still end in the ordinary not-found page.
  ExpectNotFoundPage(Raw("GET", "/media/99999999999999999999-x.png"));
}

TEST_F(MediaLibrary, ListOffersSnippetsAndDeleteWorksWhileAnArticleShowsThePicture) {
  ASSERT_EQ(Upload(*this, {{"Cover.png", Png(1200, 630)}}).status, 200);
  AddArticle(1, "uses", "Статья с картинкой");
  Exec("UPDATE article SET text = '<img src=\"/media/1-cover.png\">' WHERE id = 1");

  const HttpReply list = Get("/admin/media");
  ASSERT_EQ(list.status, 200);
  EXPECT_THAT(list.body, HasSubstr("<img class=\"media-card__thumb\" src=\"/media/1-cover.png\""));
  EXPECT_THAT(list.body, HasSubstr("value=\"![cover](/media/1-cover.png)\""));
  // The snippet is HTML inside a value attribute, so its brackets and quotes are expected escaped.
  // The width and height are those of the uploaded picture.
  EXPECT_THAT(list.body,
              HasSubstr("value=\"&lt;img src=&#34;/media/1-cover.png&#34; alt=&#34;&#34; "
                        "width=&#34;1200&#34; height=&#34;630&#34;&gt;\""));
  EXPECT_THAT(list.body, HasSubstr("Ограничение в 4 МБ действует на всю форму целиком"));
  EXPECT_THAT(list.body, HasSubstr("Удалить можно и картинку, которую показывает статья"));
  EXPECT_THAT(Get("/admin/article/add").body, HasSubstr("<option value=\"/media/1-cover.png\">"));

  ASSERT_EQ(Raw("GET", "/media/1-cover.png").status, 200);  // now held in memory
  // A GET shows just the question, and the row is still there after it; the POST below does the
  // deletion.
  EXPECT_THAT(Get("/admin/media/delete/1").body,
              HasSubstr("Удалить картинку «<strong>cover</strong>»"));
  EXPECT_EQ(Count("media"), 1u);
  const HttpReply deleted = PostForm("/admin/media/delete/1", {});
  EXPECT_EQ(deleted.status, 302);
  EXPECT_EQ(deleted.Header("Location"), "/admin/media");
  EXPECT_EQ(Count("media"), 0u);
  // The picture was served from memory's reach before the deletion, so a 404 here shows that the
  // held copy is no longer served either.
  ExpectNotFoundPage(Raw("GET", "/media/1-cover.png"));
  ExpectNotFoundPage(Get("/admin/media/delete/1"));
  EXPECT_EQ(Get("/article/uses").status, 200);
}

TEST_F(MediaLibrary, IsBehindTheLoginAndTheCrossSiteRefusal) {
  EXPECT_EQ(Raw("GET", "/admin/media").status, 401);
  // Authed sends the login and the body is a well-formed upload, which leaves the foreign Origin
  // as the reason for 403 instead of 401.
  const HttpReply foreign =
      Authed("POST", "/admin/media",
             {{"Content-Type", "multipart/form-data; boundary=" + std::string(kBoundary)},
              {"Origin", "http://evil.example"}},
             Multipart({{"a.png", Png(1, 1)}}));
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(Count("media"), 0u);
}

}  // namespace
}  // namespace admin_e2e
