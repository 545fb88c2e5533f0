/*
 * Checks when an article is shown, given its active flag and publish time. A Visibility built with
 * a clock compares the time with that clock, while a default one goes by the flag alone.
 */
#include "internal/helpers/visibility/visibility.hpp"

#include <gtest/gtest.h>

namespace blog::visibility {
namespace {

using namespace std::chrono;

struct SetClock : IClock {
  sys_seconds now;
  sys_seconds Now() const override { return now; }
};

TEST(Visibility, AnActiveArticleShowsOnceItsTimeHasCome) {
  auto clock = std::make_shared<SetClock>();
  // The clock stands at nine sharp, so the cases lie one second before, at and one second after
  // it. The moment itself already counts as public.
  clock->now = sys_days{2027y / January / 3} + 9h;
  const Visibility scheduled(true, clock);
  const Visibility always;
  struct Case {
    bool active;
    std::string publish;
    bool publicWhenScheduled;
  };
  const Case cases[] = {
      {true, "2027-01-03 08:59:59", true},
      {true, "2027-01-03 09:00:00", true},
      {true, "2027-01-03 09:00:01", false},
      {true, "2100-01-01 00:00:00", false},
      {true, "9999-12-31 23:59:59", false},
      {true, "0000-00-00 00:00:00", true},  // no time: shows, as before
      {false, "2020-01-01 00:00:00", false},
      {false, "2100-01-01 00:00:00", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduled.IsPublic(c.active, c.publish), c.publicWhenScheduled) << c.publish;
    // Scheduled means active but not yet public; an inactive article is neither.
    EXPECT_EQ(scheduled.IsScheduled(c.active, c.publish), c.active && !c.publicWhenScheduled)
        << c.publish;
    EXPECT_EQ(always.IsPublic(c.active, c.publish), c.active) << c.publish;
    EXPECT_FALSE(always.IsScheduled(c.active, c.publish));
  }
  // Now uses the same layout as the stored publish times.
  EXPECT_EQ(scheduled.Now(), "2027-01-03 09:00:00");
}

}  // namespace
}  // namespace blog::visibility
