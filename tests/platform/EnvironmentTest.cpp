/*
 * Checks the environment wrappers: a written value reads back, writing null removes the variable
 * so a read fails and empties the output, and an empty value still counts as set.
 */
#include <gtest/gtest.h>

#include "platform/Environment.h"

namespace quorvan::platform {
namespace {

TEST(Environment, SetReadAndRemove) {
  ASSERT_TRUE(WriteEnvironmentVariable("QUORVAN_TEST_VAR", "c:\\windows"));
  std::string value;
  EXPECT_TRUE(ReadEnvironmentVariable("QUORVAN_TEST_VAR", &value));
  EXPECT_EQ(value, "c:\\windows");
  ASSERT_TRUE(WriteEnvironmentVariable("QUORVAN_TEST_VAR", nullptr));
  EXPECT_FALSE(ReadEnvironmentVariable("QUORVAN_TEST_VAR", &value));
  EXPECT_EQ(value, "");
}

TEST(Environment, EmptyValueIsSetAndEmpty) {
  ASSERT_TRUE(WriteEnvironmentVariable("QUORVAN_TEST_EMPTY", ""));
  // Starting from "stale" shows that a read of an empty value replaces the output with nothing
  // rather than leaving it as it was.
  std::string value = "stale";
  EXPECT_TRUE(ReadEnvironmentVariable("QUORVAN_TEST_EMPTY", &value));
  EXPECT_EQ(value, "");
  WriteEnvironmentVariable("QUORVAN_TEST_EMPTY", nullptr);
}

}  // namespace
}  // namespace quorvan::platform
