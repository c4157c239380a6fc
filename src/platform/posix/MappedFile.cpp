#include "platform/MappedFile.h"

#include <cerrno>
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
  const bool writer = access != Access::kRead;
  // A few attempts: each one that fails the identity check lost a race with
  // a replacement, and the next one opens the file that replaced it.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(native.c_str(), (writer ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // flock() locks belong to the open file description, so a second Open in
    // this process conflicts exactly like one in another process. The writer
    // locks before truncating: a refused writer changes nothing.
    if (::flock(fd, (writer ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    struct stat held;
    struct stat atPath;
    if (::fstat(fd, &held) != 0 || ::stat(native.c_str(), &atPath) != 0 ||
        held.st_dev != atPath.st_dev || held.st_ino != atPath.st_ino) {
      ::close(fd);
      continue;
    }
    if (access == Access::kWrite && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    access_ = access;
    return true;
  }
  return false;
}

bool MappedFile::Map(std::uint64_t size) {
  Unmap();
  mapFailure_ = MapFailure::kOther;
  if (fd_ < 0 || size == 0 ||
      size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  const std::uint64_t onDisk = FileSize();
  if (access_ == Access::kRead && size > onDisk) return false;
  // A size beyond size_t (a 32-bit process) can no more be placed in the
  // address space than a view mmap finds no room for; the file is left as it is.
  if (size > std::numeric_limits<std::size_t>::max()) {
    mapFailure_ = MapFailure::kNoAddressSpace;
    return false;
  }
  if (size > onDisk && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    mapFailure_ = MapFailure::kNoDiskSpace;
    return false;
  }
  const int protection = access_ != Access::kRead ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), protection, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    if (errno == ENOMEM) mapFailure_ = MapFailure::kNoAddressSpace;
    return false;
  }
  data_ = static_cast<std::uint8_t*>(view);
  size_ = size;
  mapFailure_ = MapFailure::kNone;
  return true;
}

void MappedFile::Unmap() {
  if (data_ == nullptr) return;
  // A shared mapping writes into the page cache, which every reader of the
  // file sees; msync starts the write-back the way releasing a view does on
  // Windows (the data reaches the disk later).
  if (access_ != Access::kRead) ::msync(data_, static_cast<std::size_t>(size_), MS_ASYNC);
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
