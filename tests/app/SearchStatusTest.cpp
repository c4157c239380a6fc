/*
 * Pins SearchStatus's mapping of setup results: Ok to 0, WordNotFound to -1, NoSearchWord to -2,
 * and each other listed failure to -9.
 */
#include <gtest/gtest.h>

#include "app/SearchStatus.h"

namespace quorvan {
namespace {

TEST(SearchStatus, MapsSetupResults) {
  struct Case {
    Result setup;
    std::int32_t status;
  } const cases[] = {
      {result::Ok, 0},          {result::WordNotFound, -1},   {result::NoSearchWord, -2},
      {result::EmptyQuery, -9}, {result::NotInitialised, -9}, {result::OutOfMemory, -9},
      {result::NotReady, -9},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchStatus(c.setup), c.status) << c.setup;
}

}  // namespace
}  // namespace quorvan
