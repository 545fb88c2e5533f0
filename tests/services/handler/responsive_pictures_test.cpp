/*
 * Runs ArticlePicturesOf on short HTML texts against a fake media store with one 800 by 600
 * picture, and compares the rewritten text exactly.
 */
#include "internal/services/handler/responsive_pictures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes/repositories.hpp"

namespace blog::handler {
namespace {

// However the start tag is written, an upload's <img> gets its size; a text with no image in it
// comes back byte for byte.
TEST(ArticlePictures, FindsImagesWrittenInAnyCaseAndLeavesTextWithoutThemAlone) {
  struct Case {
    std::string text, want;
  };
  test_support::Journal journal;
  test_support::FakeMedia media(journal);
  models::Media chart;
  chart.ID = 2;
  chart.Name = "chart.png";
  chart.MediaType = "image/png";
  chart.Width = 800;
  chart.Height = 600;
  media.stored = {chart};
  // The attributes go right after the tag name and before the author's own, whose spelling and
  // case stay as written.
  const std::string sized = " width=\"800\" height=\"600\" fetchpriority=\"high\"";
  // `<image>` counts because HTML parsers treat it as `<img>`. The text without images holds near
  // misses: a bare "<", an escaped tag, and "<im", which breaks off before the name is complete.
  for (const Case& c : std::vector<Case>{
           {"<p><img src=\"/media/2-chart.png\"></p>",
            "<p><img" + sized + " src=\"/media/2-chart.png\"></p>"},
           {"<p><IMG SRC=\"/media/2-chart.png\"></p>",
            "<p><IMG" + sized + " SRC=\"/media/2-chart.png\"></p>"},
           {"<p><image src=\"/media/2-chart.png\"></p>",
            "<p><image" + sized + " src=\"/media/2-chart.png\"></p>"},
           {"<p>a < b, <i>im</i> &lt;img&gt;</p><pre><code>x <im</code></pre>",
            "<p>a < b, <i>im</i> &lt;img&gt;</p><pre><code>x <im</code></pre>"},
           {"", ""},
       }) {
    auto pictures = ArticlePicturesOf(media, platform::Context(), c.text, "");
    ASSERT_TRUE(pictures) << pictures.error().Text();
    EXPECT_EQ(pictures->text, c.want) << c.text;
  }
}

}  // namespace
}  // namespace blog::handler
