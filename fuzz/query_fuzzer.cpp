// Query setup on arbitrary query text over a small built catalog: the input
// is four parameter bytes (word window, window kind, date mode and days,
// division choice, page), then the query text and, after a NUL, the name of
// a division. Every setup that succeeds is executed and its page built.
#include <cstdlib>
#include <string>

#include "fuzz/CatalogFuzz.h"

namespace {

quorvan::EngineCore* core = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvan::fuzz::UseFuzzCatalogFolder();
  if (!quorvan::fuzz::BuildSmallCatalog()) std::abort();
  core = new quorvan::EngineCore();
  if (core->Init(true) != quorvan::result::Ok) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan;
  if (size < 4) return 0;
  const std::uint32_t distance = data[0] & 0x7F;
  const bool maxDistance = (data[0] & 0x80) == 0;
  const std::int32_t dateMode = data[1] % 4;
  const std::int32_t days = static_cast<std::int8_t>(data[2]) * 100;
  const std::uint8_t choice = data[3];
  const std::string rest(fuzz::AsText(data + 4, size - 4));
  const std::size_t nul = rest.find('\0');
  const std::string query = rest.substr(0, nul);
  const std::string where = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  const char* whereArg = (choice & 1) ? where.c_str() : nullptr;

  const Result setup = (choice & 2) ? core->InitSearch(query.c_str())
                                    : core->InitSearchEx(query.c_str(), whereArg, distance,
                                                         maxDistance, dateMode, days);
  if (setup == result::Ok) {
    if (core->ExecuteSearch() != result::Ok) std::abort();
    if (core->CreatePageText(static_cast<std::int8_t>(choice) >> 2).empty()) std::abort();
  }
  return 0;
}
