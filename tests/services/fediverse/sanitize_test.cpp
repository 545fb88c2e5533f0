/*
 * Checks the two functions that handle the HTML of a fediverse reply: SanitizeReply, which gives
 * back HTML with few elements and attributes left, and TextOfReply, which gives plain text.
 */
#include "internal/services/fediverse/sanitize.hpp"

#include <gtest/gtest.h>

namespace {

using blog::fediverse::SanitizeReply;

// Each pair is an input and its exact output. A link stays only with an absolute http or https
// address, in any case of letters; otherwise its text remains. Script and style lose their content
// too, and elements left open are closed. Quotes come out as &#34;, even where the input had
// &quot;.
TEST(SanitizeReplyTest, KeepsTheAllowedElementsAndTheTextOfTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p>Привет, <strong>мир</strong> <em>и</em> <code>x</code></p>",
       "<p>Привет, <strong>мир</strong> <em>и</em> <code>x</code></p>"},
      {"<p>a<br>b</p><pre>c</pre><blockquote>d</blockquote><ul><li>e</li></ul><ol><li>f</li></ol>",
       "<p>a<br>b</p><pre>c</pre><blockquote>d</blockquote><ul><li>e</li></ul><ol><li>f</li></ol>"},
      {"<p class=\"x\" style=\"color:red\" onclick=\"alert(1)\">t</p>", "<p>t</p>"},
      {"<span class=\"h-card\"><a href=\"https://peer/@x\" "
       "class=\"u-url\">@<span>x</span></a></span>",
       "<a href=\"https://peer/@x\" rel=\"nofollow noopener ugc\">@x</a>"},
      {"<a href=\"javascript:alert(1)\">клик</a>", "клик"},
      {"<a href=\" JaVaScRiPt:alert(1)\">клик</a>", "клик"},
      {"<a href=\"data:text/html,x\">d</a><a href=\"/relative\">r</a><a>n</a>", "drn"},
      {"<a href=\"HTTP://peer/x?a=1&amp;b=&quot;2\">q</a>",
       "<a href=\"HTTP://peer/x?a=1&amp;b=&#34;2\" rel=\"nofollow noopener ugc\">q</a>"},
      {"a<script>alert(1)</script>b<style>p{}</style>c", "abc"},
      {"<img src=x onerror=\"alert(1)\">после", "после"},
      {"<svg><script>alert(1)</script></svg>x<iframe src=\"https://evil\"></iframe>", "x"},
      {"<!-- comment -->t&lt;script&gt;", "t&lt;script&gt;"},
      {"<p>unclosed <strong>bold", "<p>unclosed <strong>bold</strong></p>"},
      {"<div><h1>Title</h1><table><tr><td>cell</td></tr></table></div>", "Titlecell"},
      {"\"quotes\" & 'apostrophes'", "&#34;quotes&#34; &amp; &#39;apostrophes&#39;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeReply(in), out) << in;
}

// Character references are decoded, and the border between two paragraphs becomes one blank, so
// "b" and "c" do not run together.
TEST(SanitizeReplyTest, TextOfAReplyIsWhatAReaderReads) {
  EXPECT_EQ(blog::fediverse::TextOfReply("<p>a &amp; <strong>b</strong></p><p>c</p>"), "a & b c");
}

}  // namespace
