/*
 * Drives a running site end to end with uploaded images: which files are taken, what is stripped
 * from them, which resized copies are made and how the library and the articles use them. The
 * tests send files with Upload or write rows with Exec, then read back rows, pages and picture
 * bytes. Copies are made in the background, so a test waits with WaitUntilProcessed before it
 * looks for them, and fetches a page before that wait to see it without copies. Expected addresses
 * contain row ids counted from 1, so the tests rely on an empty media table at their start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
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

using Pictures = AdminSite;

// Turns binary data into the digits of an SQL X'...' literal, two per byte: 0xD8 becomes "d8". The
// loop variable is unsigned because a negative char would shift to a negative index into kDigits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The copies follow the upload within seconds.
void WaitUntilProcessed(AdminSite& site, int id) {
  // 600 polls with 50 ms between them give the 30 s named in the failure message, plus the time of
  // the queries themselves.
  for (int i = 0; i < 600; ++i) {
    // The whole result is compared with a single "2", so a row that does not exist yet gives an
    // empty list and simply keeps the loop waiting.
    if (site.Column("SELECT stage FROM media WHERE id = " + std::to_string(id)) ==
        std::vector<std::string>{"2"})
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // FAIL returns from this function only. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, or the
  // test would go on with copies that are not there.
  FAIL() << "picture " << id << " was not processed within 30 s\n" << site.Stderr();
}

// Looks for the tags as plain substrings of the metadata dump, so one hit anywhere in it fails.
// The extension goes to the dump along with the bytes and has to fit their real format.
void ExpectNothingPrivate(const std::string& bytes, std::string_view extension) {
  const std::string dump = test_pictures::ExifDump(bytes, extension);
  for (std::string_view tag : {"[EXIF]", "[XMP]", "GPS", "Phone", "Author"}) {
    EXPECT_THAT(dump, Not(HasSubstr(tag))) << dump;
  }
}

// Follows one photo through the whole path: upload, stored row, served original, then the copies.
// The picture is made 4000x3000 but has to be stored and served as 3000x4000, so the turn is
// applied to the pixels and no longer depends on a tag.
TEST_F(Pictures, APhonePhotoIsServedUprightWithoutItsPositionAndGetsCopiesOfItsOwn) {
  const std::string photo =
      test_pictures::WithCameraTags(test_pictures::Jpeg(4000, 3000), "jpg", 6);
  EXPECT_THAT(Upload(*this, {{"Дача.jpg", photo}}).body,
              HasSubstr("«Дача.jpg»: загружен — <a href=\"/media/1-dacha.jpg\">"));
  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', width, height) FROM media"), ElementsAre("3000 4000"));
  const HttpReply original = Raw("GET", "/media/1-dacha.jpg");
  ASSERT_EQ(original.status, 200);
  ExpectNothingPrivate(original.body, "jpg");
  EXPECT_EQ(test_pictures::ShapeOf(original.body).width, 3000);

  ASSERT_NO_FATAL_FAILURE(WaitUntilProcessed(*this, 1));
  // Heights follow from the upright 3000x4000 original: 2048 * 4000 / 3000 = 2730.7, rounded to
  // 2731, and 960 gives 1280. The cover is the exception, cut to 1200x630 whatever the shape of
  // the original. The three sort keys make the order of rows fixed: widths before the cover, wide
  // before narrow, AVIF before WebP.
  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', purpose, media_type, width, height) FROM media_variant "
                     "ORDER BY purpose DESC, width DESC, media_type"),
              ElementsAre("width image/avif 2048 2731", "width image/webp 2048 2731",
                          "width image/avif 1440 1920", "width image/webp 1440 1920",
                          "width image/avif 960 1280", "width image/webp 960 1280",
                          "width image/avif 480 640", "width image/webp 480 640",
                          "cover image/jpeg 1200 630"));
  struct Served {
    std::string address;
    std::string type;
    std::string extension;
    int width;
  };
  // One copy of each format, which also covers both kinds of address: a width before the
  // extension, or the word "cover".
  const Served copies[] = {{"/media/1-dacha.2048.avif", "image/avif", "avif", 2048},
                           {"/media/1-dacha.960.webp", "image/webp", "webp", 960},
                           {"/media/1-dacha.cover.jpg", "image/jpeg", "jpg", 1200}};
  for (const Served& c : copies) {
    SCOPED_TRACE(c.address);
    const HttpReply copy = Raw("GET", c.address);
    ASSERT_EQ(copy.status, 200);
    EXPECT_EQ(copy.Header("Content-Type"), c.type);
    EXPECT_EQ(copy.Header("Cache-Control"), "public, max-age=31536000, immutable");
    // The ETag is the quoted SHA-256 of the body, so it changes whenever the bytes do. Sending it
    // back in If-None-Match below must give 304.
    EXPECT_EQ(copy.Header("ETag"), "\"" + platform::digest::Sha256Hex(copy.body) + "\"");
    EXPECT_EQ(test_pictures::ShapeOf(copy.body).width, c.width);
    ExpectNothingPrivate(copy.body, c.extension);
    EXPECT_EQ(Raw("GET", c.address, {{"If-None-Match", copy.Header("ETag")}}).status, 304);
  }
  // Three near misses of a valid address: a width that is not made, a format that is not made, and
  // an id that has no picture.
  ExpectNotFoundPage(Raw("GET", "/media/1-dacha.700.webp"));
  ExpectNotFoundPage(Raw("GET", "/media/1-dacha.2048.gif"));
  ExpectNotFoundPage(Raw("GET", "/media/2-dacha.960.webp"));
}

// A PNG whose structure is whole but whose header claims 100000x100000.
std::string PngClaimingTenGigapixels() {
  // PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
  const auto big32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // A chunk is length, type, data and a four-byte checksum field, filled with zeros here. The
  // length counts the data alone.
  const auto chunk = [&](std::string_view type, std::string_view data) {
    return big32(static_cast<std::uint32_t>(data.size())) + std::string(type) + std::string(data) +
           std::string(4, '\0');
  };
  // The explicit lengths 8 and 5 matter: the IHDR tail contains zero bytes, and a string built
  // without a length would end at the first of them. Two sizes of 4 bytes and these 5 make the 13
  // bytes of an IHDR. The claimed size is 10,000 megapixels, far over the limit of 50, though the
  // file itself is tiny.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", big32(100000) + big32(100000) + std::string("\x08\x02\0\0\0", 5)) +
         chunk("IDAT", "pixels") + chunk("IEND", "");
}

// Sends nine files in one request and expects an answer for each: the first three are refused, the
// other six stored. A bad file must not stop the good ones after it.
TEST_F(Pictures, AwkwardFilesGetAnAnswerEachAndNothingHalfStored) {
  const std::string jpeg = test_pictures::Jpeg(300, 200);
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2),
       "не картинка PNG, JPEG, GIF или WebP, или файл обрезан"},
      {"huge.png", PngClaimingTenGigapixels(), "больше 50 мегапикселей"},
      {"long.gif", test_pictures::Gif(8, 8, 500), "в анимации больше 200 кадров"},
      {"cmyk.jpg", test_pictures::Jpeg(300, 201, {.cmyk = true}), "загружен — "},
      {"deep.png", test_pictures::Png(300, 202, true), "загружен — "},
      {"profile.jpg", test_pictures::Jpeg(300, 203, {.srgbProfile = true}), "загружен — "},
      {"progressive.jpg", test_pictures::Jpeg(300, 204, {.progressive = true}), "загружен — "},
      {"tagged.webp", test_pictures::WithCameraTags(test_pictures::WebP(300, 205), "webp", 1),
       "загружен — <a href=\"/media/5-tagged.webp\">"},
      {"photo.png", test_pictures::Jpeg(300, 206),
       "загружен как JPEG (таков он по содержимому, а имя файла говорит о PNG) — "
       "<a href=\"/media/6-photo.jpg\">"},
  };
  std::vector<File> files;
  // The upload keeps the order of the cases, and the ids in the expected links depend on it.
  // Refused files take no id, so tagged.webp, the eighth case but fifth accepted, is 5 and
  // photo.png is 6.
  for (const Case& c : cases) files.push_back({c.name, c.bytes});
  const HttpReply page = Upload(*this, files);
  ASSERT_EQ(page.status, 200);
  for (const Case& c : cases) EXPECT_THAT(page.body, HasSubstr("«" + c.name + "»: " + c.message));
  EXPECT_EQ(Count("media"), 6u);
  // Stage 0 must already be behind every stored picture when the upload is answered; nothing waits
  // here.
  EXPECT_THAT(Column("SELECT COUNT(*) FROM media WHERE stage = 0"), ElementsAre("0"));
  // Fetched without waiting for the copies, so the metadata has to be gone from the original as
  // soon as the upload returns.
  ExpectNothingPrivate(Raw("GET", "/media/5-tagged.webp").body, "webp");
}

TEST_F(Pictures, PicturesStoredBeforeTheirProcessingAreProcessedAfterAStart) {
  const std::string photo = test_pictures::WithCameraTags(test_pictures::Jpeg(900, 600), "jpg", 6);
  // Writes the row directly, bypassing the upload: the bytes still carry their camera tags, the
  // size is the unturned 900x600, and stage is left to the column's default.
  Exec(
      "INSERT INTO media (name, media_type, size, width, height, sha256, bytes) VALUES "
      "('old', 'image/jpeg', " +
      std::to_string(photo.size()) + ", 900, 600, '" + platform::digest::Sha256Hex(photo) +
      "', X'" + Hex(photo) + "')");
  // The restart is what sets off the work on pictures already stored, so the insert has to come
  // before it.
  ASSERT_NO_FATAL_FAILURE(Restart());
  ASSERT_NO_FATAL_FAILURE(WaitUntilProcessed(*this, 1));
  // Processing replaces the bytes, and size and hash must be replaced with them. The two
  // comparisons give 1 when the row agrees with its own bytes; 600 900 shows that the photo was
  // turned.
  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', width, height, size = LENGTH(bytes), "
                     "sha256 = SHA2(bytes, 256)) FROM media"),
              ElementsAre("600 900 1 1"));
  ExpectNothingPrivate(Raw("GET", "/media/1-old.jpg").body, "jpg");
  // No copy is wider than its picture: at 600 wide, 960 and above are dropped, and the picture's
  // own width joins 480. The JPEG row is the cover, also limited to 600.
  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', media_type, width) FROM media_variant ORDER BY "
                     "purpose DESC, width DESC, media_type"),
              ElementsAre("image/avif 600", "image/webp 600", "image/avif 480", "image/webp 480",
                          "image/jpeg 600"));
  EXPECT_THAT(Stderr(), HasSubstr("pictures: 1 stored pictures processed in "));
}

TEST_F(Pictures, TheLibraryShowsEachPicturesCopiesAndTheSnippetThatUsesThem) {
  ASSERT_EQ(Upload(*this, {{"wide.png", test_pictures::Png(1000, 500)}}).status, 200);
  // Has to be read straight after the upload, because the notice stands only while the copies are
  // still being made.
  EXPECT_THAT(Get("/admin/media").body, HasSubstr("Копии для экранов разных размеров готовятся"));
  ASSERT_NO_FATAL_FAILURE(WaitUntilProcessed(*this, 1));
  const std::string page = Get("/admin/media").body;
  EXPECT_THAT(page, HasSubstr("<li><a href=\"/media/1-wide.1000.avif\">AVIF 1000×500</a> · "));
  EXPECT_THAT(page, HasSubstr("<li><a href=\"/media/1-wide.480.webp\">WebP 480×240</a> · "));
  // The picture is only 500 high, so the cover keeps the 1200x630 shape at a smaller size: 500 *
  // 1200 / 630 = 952.4, hence 952x500.
  EXPECT_THAT(page,
              HasSubstr("<li><a href=\"/media/1-wide.cover.jpg\">обложка JPEG 952×500</a> · "));
  // The snippet is markup inside a value attribute, so its own quotes and angle brackets appear
  // escaped. The last candidate is the picture's own width, 1000, as the next step of 1440 would
  // enlarge it.
  EXPECT_THAT(page,
              HasSubstr("id=\"media-1-responsive\" type=\"text\" readonly "
                        "value=\"&lt;picture&gt;&lt;source type=&#34;image/avif&#34; "
                        "srcset=&#34;/media/1-wide.480.avif 480w, /media/1-wide.960.avif 960w, "
                        "/media/1-wide.1000.avif 1000w&#34;"));
  EXPECT_THAT(page, HasSubstr("&lt;img src=&#34;/media/1-wide.png&#34; alt=&#34;&#34; "
                              "width=&#34;1000&#34; height=&#34;500&#34;&gt;&lt;/picture&gt;\""));
}

// Opens the site with SITE_URL set, since the sharing tags and the structured data checked below
// hold absolute addresses built on it.
class PicturesOnPages : public AdminSite {
 public:
  void SetUp() override {
    SiteOptions options;
    options.config = {"SITE_URL=https://blog.test"};
    Open(options);
  }
};

// Tells the browser how wide a picture will be shown, which it needs to choose from srcset before
// layout. It is compared character for character, so it must change together with the site's own
// value.
constexpr std::string_view kSizes = "(max-width: 49rem) calc(100vw - 2.5rem), 46rem";

// Article 1 has a cover and three kinds of text picture: an upload, one from another host and one
// under /img. Article 2 has no cover and the same upload twice, to show that only the first
// picture of a page gets priority.
TEST_F(PicturesOnPages, ArticlesShowUploadsAtTheirSizeInTheirCopiesAndLoadOnlyTheFirstAtOnce) {
  ASSERT_EQ(Upload(*this, {{"cover.jpg", test_pictures::Jpeg(2400, 1600)},
                           {"chart.png", test_pictures::Png(1000, 500)}})
                .status,
            200);
  AddArticle(1, "photos", "Фотографии");
  Exec(
      "UPDATE article SET image = '/media/1-cover.jpg', text = '<p><img src=\"/media/2-chart.png\" "
      "alt=\"график\"></p><p><img src=\"https://elsewhere.test/a.png\" srcset=\"a.png 2x\"></p>"
      "<img src=\"/img/b.png\" loading=\"eager\">' WHERE id = 1");
  Exec(
      "INSERT INTO article (id, url, publish_time, title, image, text, is_active) VALUES (2, "
      "'plain', '2024-01-11 08:30:00', 'Без обложки', '', '<p><img src=\"/media/2-chart.png\">"
      "<img src=\"/media/2-chart.png\"></p>', 1)");

  // Before the copies exist: the originals, with their sizes.
  const std::string early = Raw("GET", "/article/plain").body;
  // Counted after the page was fetched: if there are no copies now, there were none when the page
  // was rendered either.
  ASSERT_THAT(Column("SELECT COUNT(*) FROM media_variant"), ElementsAre("0"));
  EXPECT_THAT(early,
              HasSubstr("<p><img width=\"1000\" height=\"500\" fetchpriority=\"high\" "
                        "src=\"/media/2-chart.png\"><img width=\"1000\" height=\"500\" "
                        "loading=\"lazy\" decoding=\"async\" src=\"/media/2-chart.png\"></p>"));

  ASSERT_NO_FATAL_FAILURE(WaitUntilProcessed(*this, 1));
  ASSERT_NO_FATAL_FAILURE(WaitUntilProcessed(*this, 2));
  // The cover is 2400 wide, so its list stops at the widest step, 2048, with no entry for its own
  // width. The 1000 wide chart ends with its own width instead.
  const HttpReply page = Raw("GET", "/article/photos");
  ASSERT_EQ(page.status, 200);
  const std::string sizes = "sizes=\"" + std::string(kSizes) + "\"";
  EXPECT_THAT(
      page.body,
      HasSubstr("<picture><source type=\"image/avif\" srcset=\"/media/1-cover.480.avif 480w, "
                "/media/1-cover.960.avif 960w, /media/1-cover.1440.avif 1440w, "
                "/media/1-cover.2048.avif 2048w\" " +
                sizes +
                "><source type=\"image/webp\" srcset=\"/media/1-cover.480.webp 480w, "
                "/media/1-cover.960.webp 960w, /media/1-cover.1440.webp 1440w, "
                "/media/1-cover.2048.webp 2048w\" " +
                sizes +
                "><img class=\"post__cover\" src=\"/media/1-cover.jpg\" alt=\"\" "
                "fetchpriority=\"high\" width=\"2400\" height=\"1600\"></picture>"));
  // The cover came first: the text's pictures wait until they are near.
  EXPECT_THAT(page.body,
              HasSubstr("<p><picture><source type=\"image/avif\" srcset=\"/media/2-chart.480.avif "
                        "480w, /media/2-chart.960.avif 960w, /media/2-chart.1000.avif 1000w\" " +
                        sizes +
                        "><source type=\"image/webp\" srcset=\"/media/2-chart.480.webp 480w, "
                        "/media/2-chart.960.webp 960w, /media/2-chart.1000.webp 1000w\" " +
                        sizes +
                        "><img width=\"1000\" height=\"500\" loading=\"lazy\" decoding=\"async\" "
                        "src=\"/media/2-chart.png\" alt=\"график\"></picture></p>"));
  // A picture from another host passes through untouched, including the srcset it came with.
  EXPECT_THAT(page.body, HasSubstr("<p><img src=\"https://elsewhere.test/a.png\" "
                                   "srcset=\"a.png 2x\"></p>"));
  // The author's loading="eager" wins: only decoding is added, and no second loading attribute.
  EXPECT_THAT(page.body,
              HasSubstr("<img decoding=\"async\" src=\"/img/b.png\" loading=\"eager\">"));
  EXPECT_THAT(page.body, HasSubstr("<meta property=\"og:image\" "
                                   "content=\"https://blog.test/media/1-cover.cover.jpg\">\n"
                                   "  <meta property=\"og:image:width\" content=\"1200\">\n"
                                   "  <meta property=\"og:image:height\" content=\"630\">"));
  // The structured data names the same cover copy and size as the og tags. Escaped slashes and the
  // spaces around the numbers belong to the expected text, as the match is on the raw page.
  EXPECT_THAT(page.body, HasSubstr("\"image\":{\"@type\":\"ImageObject\",\"height\": 630 ,"
                                   "\"url\":\"https:\\/\\/blog.test\\/media\\/1-cover.cover.jpg\","
                                   "\"width\": 1200 }"));
}

}  // namespace
}  // namespace admin_e2e
