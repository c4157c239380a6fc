// Searching and rendering when memory runs out: no exception leaves the
// engine, and what was found or assembled so far is kept.

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/FailingAllocation.h"
#include "search/PageText.h"
#include "search/SearchCatalog.h"

// This test program's allocator can be made to fail (one source includes it).
#include "common/FailingAllocation.inc"

namespace quorvan::test {
namespace {

class SearchOutOfMemoryTest : public SearchCatalogTest {};

TEST_F(SearchOutOfMemoryTest, NoMemoryForAHitEndsTheWalk) {
  BuildChains(3, {{"a", {0, 1, 2}}});
  ASSERT_EQ(core_->InitSearch("a"), result::Ok);
  Result executed;
  {
    FailAllocationsFrom fail(sizeof(SearchResult));
    executed = core_->ExecuteSearch();
  }
  EXPECT_EQ(executed, result::Ok);
  EXPECT_EQ(core_->hitCount(), 0u);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  EXPECT_EQ(core_->hitCount(), 3u);
}

TEST_F(SearchOutOfMemoryTest, PageKeepsThePiecesThatFit) {
  std::vector<std::uint32_t> all(60);
  std::iota(all.begin(), all.end(), 0u);
  BuildChains(60, {{"a", all}});
  ASSERT_EQ(core_->InitSearch("a"), result::Ok);
  ASSERT_EQ(core_->ExecuteSearch(), result::Ok);
  const std::string whole = core_->CreatePageText(1);
  std::string page;
  std::u16string wide = u"unchanged";
  {
    FailAllocationsFrom fail(4096);
    page = core_->CreatePageText(1);
    wide = core_->CreateHTMLString(1);
  }
  EXPECT_LT(page.size(), 4096u);
  EXPECT_EQ(whole.compare(0, 200, page, 0, 200), 0);  // the page starts as it should
  EXPECT_TRUE(wide.empty());                          // the wide copy could not be made
}

}  // namespace
}  // namespace quorvan::test
