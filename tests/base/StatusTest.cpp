#include "base/Status.h"

#include <gtest/gtest.h>

namespace quorvan {
namespace {

// A failure is a failure by its kind, not by its text: an empty message does
// not turn it into success (the empty-string convention it replaces could not
// tell the two apart).
TEST(Status, OkAndFailuresAreToldApartByKindNotByText) {
  EXPECT_TRUE(Status().ok());
  EXPECT_TRUE(Status::Ok().ok());
  EXPECT_EQ(Status::Ok().message(), "");

  const Status failed = Status::Error("the folder is not writable");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "the folder is not writable");

  EXPECT_FALSE(Status::Error("").ok());
}

}  // namespace
}  // namespace quorvan
