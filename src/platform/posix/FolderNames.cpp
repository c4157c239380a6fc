/*
 * Holds one folder's listing as back-to-back names in one buffer, with two open-addressing tables
 * of entry indices: exact names and ASCII case-folded names. Read stats the folder, reads every
 * entry, and records its identity and whether it was settled. StillHold allows reuse only when the
 * listing was settled, the native path matches and device, inode, mtime and ctime are unchanged.
 * Read owns the descriptor it is given and closes it on every path.
 */
#include "platform/posix/FolderNames.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <dirent.h>
#include <unistd.h>

#include "base/Ascii.h"

namespace quorvan::platform {
namespace {

// Seconds and nanoseconds as one signed count, so timestamps compare directly.
std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A multiply-xor loop over the bytes, folding case when asked; the final shift mixes high bits
// down because slots come from the low bits.
std::uint64_t Hash(std::string_view name, bool fold) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(fold ? FoldAscii(c) : c);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

bool Same(std::string_view a, std::string_view b, bool fold) {
  return fold ? EqualAsciiNoCase(a, b) : a == b;
}

}  // namespace

FolderNames::Identity FolderNames::Identity::Of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

// Seconds and nanoseconds of both times must match.
bool FolderNames::Identity::operator==(const Identity& o) const {
  return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
         modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

std::unique_ptr<FolderNames> FolderNames::Read(int fd, const std::string& native,
                                               const timespec& now,
                                               std::int64_t settledNanoseconds) {
  struct stat st;
  if (::fstatat(fd, ".", &st, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // Allocating without throwing lets the descriptor be closed before bad_alloc is thrown.
  std::unique_ptr<FolderNames> names(new (std::nothrow) FolderNames);
  if (!names) {
    ::close(fd);
    throw std::bad_alloc();
  }
  // ReadNames closes fd itself on success and failure alike.
  if (!names->ReadNames(fd)) return nullptr;
  // Example: now at 100 s with a 2 s interval requires mtime and ctime before 98 s; a folder
  // changed at 99 s is still listed, but StillHold rejects it later.
  const std::int64_t settledBefore = Nanoseconds(now) - settledNanoseconds;
  names->settled_ =
      Nanoseconds(st.st_mtim) < settledBefore && Nanoseconds(st.st_ctim) < settledBefore;
  names->listed_ = Identity::Of(st);
  names->native_ = native;
  return names;
}

bool FolderNames::StillHold(const std::string& native, const struct stat& st) const {
  return settled_ && native_ == native && Identity::Of(st) == listed_;
}

bool FolderNames::ReadNames(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool complete = false;
  try {
    // Cleared so that, once readdir returns null, a nonzero errno marks a read error rather than
    // the end.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::size_t length = std::strlen(entry->d_name);
      // Each entry keeps its offset into text_, its length and its d_type.
      entries_.push_back({static_cast<std::uint32_t>(text_.size()),
                          static_cast<std::uint32_t>(length), entry->d_type});
      text_.append(entry->d_name, length);
    }
    complete = errno == 0;
  } catch (const std::bad_alloc&) {
    // A failed allocation mid-read counts as an incomplete list, so closedir still runs.
    complete = false;
  }
  ::closedir(dir);
  if (!complete) return false;
  // The smallest power of two, at least 16, not below twice the entry count: 20 entries need 40,
  // so 16, then 32, then 64.
  std::size_t capacity = 16;
  while (capacity < entries_.size() * 2) capacity *= 2;
  exact_.assign(capacity, kEmpty);
  folded_.assign(capacity, kEmpty);
  // Insert keeps the first entry of a name, so among case variants the first one read wins in
  // folded_.
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const std::string_view name = Name(i);
    Insert(exact_, Hash(name, false), i, name, false);
    Insert(folded_, Hash(name, true), i, name, true);
  }
  return true;
}

const unsigned char* FolderNames::ExactType(std::string_view name) const {
  const std::uint32_t i = Find(exact_, Hash(name, false), name, false);
  return i == kEmpty ? nullptr : &entries_[i].type;
}

bool FolderNames::HasFolded(std::string_view name) const {
  return Find(folded_, Hash(name, true), name, true) != kEmpty;
}

// Adds entry i unless an entry of the same (folded) name is there already.
void FolderNames::Insert(std::vector<std::uint32_t>& table, std::uint64_t hash, std::uint32_t i,
                         std::string_view name, bool fold) {
  const std::size_t mask = table.size() - 1;
  // Linear probing; it ends because the half-full sizing leaves an empty slot.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (table[slot] == kEmpty) {
      table[slot] = i;
      return;
    }
    if (Same(Name(table[slot]), name, fold)) return;
  }
}

std::uint32_t FolderNames::Find(const std::vector<std::uint32_t>& table, std::uint64_t hash,
                                std::string_view name, bool fold) const {
  const std::size_t mask = table.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t i = table[slot];
    // kEmpty also serves as the not-found result.
    if (i == kEmpty || Same(Name(i), name, fold)) return i;
  }
}

}  // namespace quorvan::platform
