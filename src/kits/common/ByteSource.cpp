/*
 * Reads a document's bytes from a C file stream, and drains any ByteSource into a string in 64 KiB
 * reads, refusing a source that holds more than a ceiling.
 */
#include "kits/common/ByteSource.h"

namespace quorvan::kits {

long long FileByteSource::Read(void* buffer, std::size_t size) {
  if (file_ == nullptr) return -1;
  const std::size_t got = std::fread(buffer, 1, size, file_);
  // fread returns 0 both at the end and on an error, so ferror tells them apart and only the error
  // gives -1.
  if (got == 0 && std::ferror(file_)) return -1;
  return static_cast<long long>(got);
}

KitError ReadAll(ByteSource& source, std::uint64_t ceiling, std::string& out) {
  out.clear();
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    const std::size_t before = out.size();
    out.resize(before + kChunk);
    const long long got = source.Read(out.data() + before, kChunk);
    if (got < 0 || static_cast<unsigned long long>(got) > kChunk) {
      out.clear();
      return QUORVAN_KIT_FAIL(FileRead).InModule(KitModule::Input);
    }
    out.resize(before + static_cast<std::size_t>(got));
    if (out.size() > ceiling) {
      out.clear();
      return QUORVAN_KIT_FAIL(FileTooLarge).InModule(KitModule::Input);
    }
    if (got == 0) return KitError();
  }
}

}  // namespace quorvan::kits
