#include "platform/FileLookup.h"

#include <new>

namespace quorvan::platform {

// Nothing to keep between look-ups: FindFirstFileA takes the path as it is.
struct FileLookup::State {};

FileLookup::FileLookup(std::int64_t settledNanoseconds) : settledNanoseconds_(settledNanoseconds) {}
FileLookup::~FileLookup() = default;

bool FileLookup::LookUp(const char* windowsPath, FindRecord* record) {
  try {
    return LookUpFile(windowsPath, record);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void FileLookup::NewBatch() {}

bool FileLookup::Exists(const char* windowsPath) {
  FindRecord record;
  return LookUp(windowsPath, &record);
}

}  // namespace quorvan::platform
