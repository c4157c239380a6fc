#pragma once
// The names of one folder as read at one moment, for the cached file
// look-ups (FileLookup): which names it holds exactly (with the entry's type
// as the listing reports it), which it holds in some case, and what shows
// that they still hold later. An open-addressing table over one block of
// text, so that reading a folder costs no allocation per name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ctime>

#include <sys/stat.h>

namespace quorvan::platform {

class FolderNames {
 public:
  // Reads the folder open at `fd` (taken over and closed), reached through
  // the native path `native`, at `now` (CLOCK_REALTIME, taken before the
  // folder was opened). The names are settled, fit to serve later batches,
  // when the folder's last change came more than `settledNanoseconds` before
  // `now`. Null when the folder cannot be read through.
  static std::unique_ptr<FolderNames> Read(int fd, const std::string& native, const timespec& now,
                                           std::int64_t settledNanoseconds);

  // Whether these names still hold for the folder reached through `native`
  // whose stat data is `st`: they were settled, and it is the same folder,
  // reached the same way, with nothing in it added, removed or renamed since.
  bool StillHold(const std::string& native, const struct stat& st) const;

  // The listed entry named exactly `name`, or null.
  const unsigned char* ExactType(std::string_view name) const;
  // True when some entry's name equals `name` but for ASCII case.
  bool HasFolded(std::string_view name) const;
  // The bytes the names take.
  std::size_t bytes() const { return text_.size() + entries_.size() * (sizeof(Entry) + 8); }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    unsigned char type;
  };
  // What shows that a folder is still the one whose names were read.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    timespec changed = {};

    static Identity Of(const struct stat& st);
    bool operator==(const Identity& o) const;
  };

  FolderNames() = default;
  bool ReadNames(int fd);
  std::string_view Name(std::uint32_t i) const {
    return std::string_view(text_).substr(entries_[i].offset, entries_[i].length);
  }
  void Insert(std::vector<std::uint32_t>& table, std::uint64_t hash, std::uint32_t i,
              std::string_view name, bool fold);
  std::uint32_t Find(const std::vector<std::uint32_t>& table, std::uint64_t hash,
                     std::string_view name, bool fold) const;

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> exact_;
  std::vector<std::uint32_t> folded_;
  std::string native_;  // the native path the folder was reached through
  Identity listed_;     // the folder when the names were read
  bool settled_ = false;
};

}  // namespace quorvan::platform
