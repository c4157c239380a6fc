#include "platform/MappedFile.h"

#include <cstdint>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace quorvan::platform {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& windowsPath, Access access) {
  Close();
  const std::string native = NativePath(windowsPath);
  const int flags = (access == Access::kWrite ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC;
  const int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0) return false;
  // flock() locks belong to the open file description, so a second Open in
  // this process conflicts exactly like one in another process. The writer
  // locks before truncating: a refused writer changes nothing.
  const int lock = (access == Access::kWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (::flock(fd, lock) != 0 || (access == Access::kWrite && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  access_ = access;
  return true;
}

bool MappedFile::Map(std::uint64_t size) {
  Unmap();
  if (fd_ < 0 || size == 0 || size > std::numeric_limits<std::size_t>::max() ||
      size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  const std::uint64_t onDisk = FileSize();
  if (size > onDisk) {
    if (access_ == Access::kRead) return false;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  }
  const int protection = access_ == Access::kWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), protection, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) return false;
  data_ = static_cast<std::uint8_t*>(view);
  size_ = size;
  return true;
}

void MappedFile::Unmap() {
  if (data_ == nullptr) return;
  // A shared mapping writes into the page cache, which every reader of the
  // file sees; msync starts the write-back the way releasing a view does on
  // Windows (the data reaches the disk later).
  if (access_ == Access::kWrite) ::msync(data_, static_cast<std::size_t>(size_), MS_ASYNC);
  ::munmap(data_, static_cast<std::size_t>(size_));
  data_ = nullptr;
  size_ = 0;
}

void MappedFile::Close() {
  Unmap();
  if (fd_ >= 0) {
    ::close(fd_);  // drops the lock
    fd_ = -1;
  }
}

bool MappedFile::isOpen() const { return fd_ >= 0; }

std::uint64_t MappedFile::FileSize() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace quorvan::platform
