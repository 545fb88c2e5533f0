/*
 * Checks how a response holds its body, either as its own string or as a reference to shared
 * immutable bytes. Buffer addresses show that nothing was copied, and the shared pointer's use
 * count shows when a response lets go.
 */
#include "internal/platform/http/response.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(Response, ASharedBodyIsSentFromTheSharedBytesAndNeverChangesThem) {
  auto bytes = std::make_shared<const std::string>("cached page");
  Response res;
  res.SetSharedBody(bytes);
  EXPECT_EQ(res.Body().data(), bytes->data()) << "sent from the shared bytes, not a copy";
  EXPECT_EQ(res.ContentLength(), bytes->size());

  Response copy = res;
  EXPECT_EQ(copy.Body().data(), bytes->data());

  // Appending has to move res to a string of its own, because the bytes are const and copy still
  // refers to them.
  res.AppendBody(", and more");
  EXPECT_EQ(res.Body(), "cached page, and more");
  EXPECT_EQ(*bytes, "cached page");
  EXPECT_EQ(copy.TakeBody(), "cached page");
  EXPECT_EQ(copy.Body(), "");
  EXPECT_EQ(*bytes, "cached page");
  EXPECT_EQ(bytes.use_count(), 1) << "neither response holds the bytes any longer";
}

TEST(Response, EachKindOfBodyReplacesTheOthers) {
  auto bytes = std::make_shared<const std::string>("shared");
  Response res;
  res.SetSharedBody(bytes);
  res.SetBody("own");
  EXPECT_EQ(res.Body(), "own");
  // Back to one owner: setting an own body dropped the reference at once.
  EXPECT_EQ(bytes.use_count(), 1);
  res.SetSharedBody(bytes);
  EXPECT_EQ(res.Body(), "shared");
  EXPECT_EQ(res.TakeBody(), "shared");
  res.SetBody("own");
  EXPECT_EQ(res.TakeBody(), "own");
  EXPECT_EQ(res.Body(), "");
  EXPECT_EQ(res.ContentLength(), 0u);
}

}  // namespace
}  // namespace platform::http
