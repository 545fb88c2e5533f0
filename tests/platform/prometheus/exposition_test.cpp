/*
 * Checks the text that metrics are written out as. Families and samples go into an Exposition one
 * call at a time, and its Text is compared with the expected lines; a Histogram writes itself into
 * an Exposition the same way. LabelledCounters is tested apart, by walking its totals.
 */
#include "internal/platform/prometheus/exposition.hpp"

#include <gtest/gtest.h>

#include "internal/platform/prometheus/histogram.hpp"
#include "internal/platform/prometheus/labelled_counters.hpp"

namespace platform::prometheus {
namespace {

TEST(Exposition, FamiliesAndSamplesWithEscapedLabelValues) {
  Exposition out;
  // A line break in the help text must come out as a backslash and an n, or it would split the
  // comment line in two. Label values have quotes and backslashes escaped as well.
  out.Family("blog_requests_total", "counter", "Requests answered.\nBy route.");
  out.Sample("blog_requests_total", {{"route", "/tag/:tag"}, {"code", "2xx"}}, 3);
  out.Sample("blog_requests_total", {{"route", "a\"b\\c\nd"}}, 1);
  out.Family("blog_up", "gauge", "Always 1.");
  out.Sample("blog_up", 1);
  out.Sample("blog_ratio", 0.25);
  EXPECT_EQ(out.Text(),
            "# HELP blog_requests_total Requests answered.\\nBy route.\n"
            "# TYPE blog_requests_total counter\n"
            "blog_requests_total{route=\"/tag/:tag\",code=\"2xx\"} 3\n"
            "blog_requests_total{route=\"a\\\"b\\\\c\\nd\"} 1\n"
            "# HELP blog_up Always 1.\n"
            "# TYPE blog_up gauge\n"
            "blog_up 1\n"
            "blog_ratio 0.25\n");
}

// Each bucket counts all observations up to its bound: 0.0004 is within 0.0005, both 0.003 values
// are above 0.0025 but within 0.005, and 10 is above 2.5. The counts therefore run 1, 1, 3, 3 and
// 4.
TEST(Exposition, HistogramBucketsAreCumulativeAndEndInInf) {
  Histogram latency;
  latency.Observe(0.0004);
  latency.Observe(0.003);
  latency.Observe(0.003);
  latency.Observe(10);
  Exposition out;
  latency.Write(out, "blog_seconds", {{"route", "/"}});
  const std::string& text = out.Text();
  EXPECT_NE(text.find("blog_seconds_bucket{route=\"/\",le=\"0.0005\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("blog_seconds_bucket{route=\"/\",le=\"0.0025\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("blog_seconds_bucket{route=\"/\",le=\"0.005\"} 3\n"), std::string::npos);
  EXPECT_NE(text.find("blog_seconds_bucket{route=\"/\",le=\"2.5\"} 3\n"), std::string::npos);
  EXPECT_NE(text.find("blog_seconds_bucket{route=\"/\",le=\"+Inf\"} 4\n"), std::string::npos);
  EXPECT_NE(text.find("blog_seconds_count{route=\"/\"} 4\n"), std::string::npos);
  // The match stops before the line end, so further digits from floating-point rounding do not
  // matter.
  EXPECT_NE(text.find("blog_seconds_sum{route=\"/\"} 10.0064"), std::string::npos) << text;
}

TEST(LabelledCounters, CountsEachCombinationApart) {
  LabelledCounters<2> counters;
  counters.Add({"/", "GET"});
  // Adds to the one already counted for the same pair, giving 3.
  counters.Add({"/", "GET"}, 2);
  counters.Add({"/", "HEAD"});
  std::string seen;
  counters.ForEach([&](const auto& values, std::uint64_t n) {
    seen += values[0] + " " + values[1] + "=" + std::to_string(n) + ";";
  });
  EXPECT_EQ(seen, "/ GET=3;/ HEAD=1;");
}

}  // namespace
}  // namespace platform::prometheus
