/*
 * Checks the background job that fills in missing reading times, using fake services that log
 * their calls in one journal. The order of that journal is the evidence: the times are written
 * first, then the cache is emptied once, and not at all when there was nothing to write.
 */
#include "internal/services/reading/background.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fakes/service_provider.hpp"

namespace blog::reading {
namespace {

using ::testing::IsEmpty;

TEST(ReadingTimeBackground, WorksOutEveryArticleWithoutOneThenEmptiesTheCache) {
  test_support::Fakes fakes;
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += "слово ";
  // The ids run 2, 4 and so on to 300. Only the last article is long: its 400 words give 3, the
  // others 1.
  for (std::int64_t id = 1; id <= 150; ++id) {
    models::Article a;
    a.ID = id * 2;
    a.Text = id == 150 ? "<p>" + long_text + "</p>" : "<p>коротко</p>";
    fakes.reading.without.push_back(a);
  }
  auto sp = std::make_shared<test_support::FakeServiceProvider>(fakes);
  // The journal may be read only after the join, when the job's thread has ended.
  FillMissingInBackground(sp).join();
  const auto& events = fakes.journal.events;
  ASSERT_EQ(events.size(), 151u);  // every article once, across the batches, then the flush
  EXPECT_EQ(events.front(), "reading.Set 2: 1");
  EXPECT_EQ(events[149], "reading.Set 300: 3");
  EXPECT_EQ(events.back(), "cache.FlushAll");
}

TEST(ReadingTimeBackground, NothingToDoLeavesTheCache) {
  test_support::Fakes fakes;
  FillMissingInBackground(std::make_shared<test_support::FakeServiceProvider>(fakes)).join();
  EXPECT_THAT(fakes.journal.events, IsEmpty());
}

}  // namespace
}  // namespace blog::reading
