// Test helper: mapped_file_holder read|write PATH
// Tries to open PATH as a reader or as the writer of a mapped file and exits
// with 0 when that succeeded, 1 when it was refused, 2 on bad arguments.

#include <cstring>

#include "platform/MappedFile.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  using quorvan::platform::MappedFile;
  MappedFile::Access access;
  if (std::strcmp(argv[1], "read") == 0) {
    access = MappedFile::Access::kRead;
  } else if (std::strcmp(argv[1], "write") == 0) {
    access = MappedFile::Access::kWrite;
  } else {
    return 2;
  }
  MappedFile file;
  return file.Open(argv[2], access) ? 0 : 1;
}
