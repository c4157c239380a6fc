#include "platform/MappedFile.h"

#include <algorithm>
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
namespace {

// Extends the file from `from` to `to` bytes with zeros that the file system
// has already given room to. A mapped page of a sparse file gets its room only
// when it is first touched, and on a full disk that touch ends the process by
// SIGBUS; a claim that fails here is a plain error instead. False when the room
// is not there; the file then keeps its size.
bool ClaimSpace(int fd, std::uint64_t from, std::uint64_t to) {
  const int claimed =
      ::posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
  if (claimed == 0) return true;
  bool written = false;
  if (claimed == EOPNOTSUPP || claimed == EINVAL) {
    // A file system without allocation: zeros written claim the same room.
    static const char kZeros[65536] = {};
    std::uint64_t at = from;
    while (at < to) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(to - at, sizeof kZeros));
      const ssize_t done = ::pwrite(fd, kZeros, chunk, static_cast<off_t>(at));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) break;
      at += static_cast<std::uint64_t>(done);
    }
    written = at == to;
  }
  if (!written) (void)::ftruncate(fd, static_cast<off_t>(from));
  return written;
}

// A reader's view of the file's holes is replaced by private zero pages: the
// bytes read are the same zeros, but no page of the file is touched where it
// has none, since some file systems (tmpfs) give a hole room on the first read
// and end the process by SIGBUS when they have none left. Only whole pages
// inside a hole are covered; a file system that cannot report holes reports
// none, and the view stays as it is.
void CoverHoles(int fd, std::uint8_t* view, std::uint64_t size) {
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t viewEnd = (size + page - 1) / page * page;
  std::uint64_t at = 0;
  while (at < size) {
    const off_t hole = ::lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
    if (hole < 0 || static_cast<std::uint64_t>(hole) >= size) return;
    const off_t data = ::lseek(fd, hole, SEEK_DATA);
    const std::uint64_t holeEnd = data < 0 || static_cast<std::uint64_t>(data) >= size
                                      ? viewEnd
                                      : static_cast<std::uint64_t>(data);
    const std::uint64_t first = (static_cast<std::uint64_t>(hole) + page - 1) / page * page;
    const std::uint64_t last = holeEnd / page * page;
    if (first < last) {
      ::mmap(view + first, static_cast<std::size_t>(last - first), PROT_READ,
             MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (holeEnd >= size) return;
    at = holeEnd;
  }
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& windowsPath, Access access) {
  Close();
  openFoundNoFile_ = false;
  const std::string native = NativePath(windowsPath);
  const bool writer = Writes(access);
  const int create = access == Access::kReadExisting ? 0 : O_CREAT;
  // A few attempts: each one that fails the identity check lost a race with
  // a replacement, and the next one opens the file that replaced it.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(native.c_str(), (writer ? O_RDWR : O_RDONLY) | create | O_CLOEXEC, 0666);
    if (fd < 0) {
      openFoundNoFile_ = errno == ENOENT;
      return false;
    }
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
  if (!Writes(access_) && size > onDisk) return false;
  // A size beyond size_t (a 32-bit process) can no more be placed in the
  // address space than a view mmap finds no room for; the file is left as it is.
  if (size > std::numeric_limits<std::size_t>::max()) {
    mapFailure_ = MapFailure::kNoAddressSpace;
    return false;
  }
  if (size > onDisk && !ClaimSpace(fd_, onDisk, size)) {
    mapFailure_ = MapFailure::kNoDiskSpace;
    return false;
  }
  const int protection = Writes(access_) ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), protection, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    if (errno == ENOMEM) mapFailure_ = MapFailure::kNoAddressSpace;
    return false;
  }
  data_ = static_cast<std::uint8_t*>(view);
  if (!Writes(access_)) CoverHoles(fd_, data_, size);
  size_ = size;
  mapFailure_ = MapFailure::kNone;
  return true;
}

void MappedFile::Unmap() {
  if (data_ == nullptr) return;
  // A shared mapping writes into the page cache, which every reader of the
  // file sees; msync starts the write-back the way releasing a view does on
  // Windows (the data reaches the disk later).
  if (Writes(access_)) ::msync(data_, static_cast<std::size_t>(size_), MS_ASYNC);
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
