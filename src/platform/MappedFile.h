#pragma once
// A file mapped whole into memory, with the catalog's sharing rule: any number
// of readers, or exactly one writer, never both, whether the other holder is in
// this process or in another one.
//
// Windows: CreateFileA share modes (readers share read; the writer shares write
// only and creates/truncates), CreateFileMappingA, MapViewOfFile.
// POSIX: open, flock (shared for readers; exclusive and non-blocking for the
// writer, taken before truncating, so a refused writer destroys nothing),
// posix_fallocate (zeros written where the file system has no allocation),
// mmap, msync/munmap. A writer's growth claims its room before a page of it is
// touched, so a full disk fails the Map instead of ending the process by
// SIGBUS; a reader's view shows a hole in the file as zeros without touching
// the file there, since some file systems give a hole room on its first read. The catalog replaces
// its files by renaming new ones over them, and a lock on a file that was just replaced guards
// nothing: Open returns only holding the file that is at the path after the
// lock was taken.
//
// Windows: the writer also shares deletion, so that the file it writes can be
// renamed while it is open (the catalog's staging files are).
//
// The catalog makes its mapped files through the file system seam
// (FileSystem.h); a test's file system derives from this class and overrides
// the operations it makes fail. data() and size() stay plain reads.

#include <cstdint>
#include <string>

namespace quorvan::platform {

class MappedFile {
 public:
  // kHold: opened like kWrite but keeping the contents: a builder's hold on a
  // catalog file that it will replace. kReadExisting: a reader that never
  // creates the file.
  enum class Access { kRead, kReadExisting, kWrite, kHold };

  MappedFile() = default;
  virtual ~MappedFile();  // Close()
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // kRead: opens the file for reading, creating it when missing, sharing only
  // with other readers. kReadExisting: like kRead, but a missing file is not
  // created and the Open fails (openFoundNoFile() tells this apart). kWrite: opens the file for
  // reading and writing, refusing any other holder, then truncates it to empty. False when the file
  // cannot be opened or the sharing rule refuses it; nothing is changed then. kHold: like kWrite
  // without the truncation.
  virtual bool Open(const std::string& windowsPath, Access access);

  // Maps the whole file at `size` bytes. For a writer, a size above the file's
  // size extends the file with zero bytes first, claiming their room on disk
  // (kNoDiskSpace when it is not there; the file keeps its size then). For a reader, `size` must
  // not exceed the file's size. A size of 0 fails. Any earlier mapping is released first (its
  // changes reach the file). False on failure (nothing mapped then).
  virtual bool Map(std::uint64_t size);

  // Why the last Map failed, for a message that names the limit met:
  // kNoDiskSpace when the file could not be extended to the size (a full
  // disk), kNoAddressSpace when no view of that size could be placed in the
  // process's address space (a 32-bit process meets this first), kOther for
  // the rest (not open, a size of 0, a reader's size beyond the file).
  // kNone after a successful Map.
  enum class MapFailure { kNone, kNoDiskSpace, kNoAddressSpace, kOther };
  MapFailure lastMapFailure() const { return mapFailure_; }

  // Releases the view; everything written through it reaches the file.
  // The file stays open and can be mapped again.
  virtual void Unmap();

  // Unmap() and close the file (dropping the lock).
  virtual void Close();

  bool isOpen() const;
  // True when the last Open failed because there was no file at the path.
  bool openFoundNoFile() const { return openFoundNoFile_; }
  std::uint8_t* data() const { return data_; }  // null while not mapped
  std::uint64_t size() const { return size_; }  // mapped size, 0 while not mapped

  // The current size of the open file on disk (0 when not open).
  virtual std::uint64_t FileSize() const;

 protected:
  // For a test's file that fails a Map itself: the reason it gives.
  void SetMapFailure(MapFailure failure) { mapFailure_ = failure; }

 private:
  static bool Writes(Access access) { return access == Access::kWrite || access == Access::kHold; }

  Access access_ = Access::kRead;
  std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  MapFailure mapFailure_ = MapFailure::kNone;
  bool openFoundNoFile_ = false;
#ifdef _WIN32
  void* file_ = nullptr;     // HANDLE, null when closed
  void* mapping_ = nullptr;  // HANDLE of the file mapping
#else
  int fd_ = -1;
#endif
};

}  // namespace quorvan::platform
