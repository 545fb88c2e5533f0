/*
 * Checks the retry schedule of DeliveryWorker by arithmetic alone, without sending anything.
 */
#include "internal/services/fediverse/delivery.hpp"

#include <gtest/gtest.h>

namespace {

using blog::fediverse::DeliveryWorker;

TEST(DeliveryRetryTest, WaitsDoubleUpToTheLongestAndGiveUpWithinTwoDays) {
  EXPECT_EQ(DeliveryWorker::RetryDelaySeconds(1), 5);
  EXPECT_EQ(DeliveryWorker::RetryDelaySeconds(2), 10);
  EXPECT_EQ(DeliveryWorker::RetryDelaySeconds(5), 80);
  EXPECT_EQ(DeliveryWorker::RetryDelaySeconds(40), DeliveryWorker::kLongestRetrySeconds);
  // Adds up the delays 5, 10, 20 and so on until the next would pass the limit; tries count from
  // 1.
  std::int64_t waited = 0;
  int tries = 1;
  while (waited + DeliveryWorker::RetryDelaySeconds(tries) <= DeliveryWorker::kGiveUpAfterSeconds) {
    waited += DeliveryWorker::RetryDelaySeconds(tries++);
  }
  EXPECT_GT(tries, 10);
  EXPECT_LT(tries, 30);
}

}  // namespace
