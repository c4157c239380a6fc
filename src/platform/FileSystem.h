#pragma once
// The seam through which the catalog reaches its files: block files read or
// written front to back (the dictionary and the file table) and mapped files
// (the word index). The engine opens them through Files(), which is the
// system's own file system unless a test has installed another one that makes
// a chosen operation fail (a refused write, a full disk, a map that fails).
//
// Thread notes: Files() may be called from any thread. InstallFiles is for
// tests and must not race with catalog work: call it while no engine uses the
// catalog.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/MappedFile.h"

namespace quorvan::platform {

// One file read or written in whole blocks, front to back.
class BlockFile {
 public:
  virtual ~BlockFile() = default;
  // Reads exactly `size` bytes at the current position; false when fewer
  // could be read.
  virtual bool Read(void* buffer, std::size_t size) = 0;
  // Writes exactly `size` bytes at the end and hands them to the system at
  // once, so that a write the system refuses (a full disk) is reported here
  // and not lost when the file is closed. False when not all of them were
  // written; some may have reached the file then.
  virtual bool Append(const void* buffer, std::size_t size) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading; null when it cannot be opened.
  virtual std::unique_ptr<BlockFile> OpenForReading(const std::string& windowsPath) = 0;
  // Creates a file, or empties an existing one, for writing; null when it
  // cannot be created.
  virtual std::unique_ptr<BlockFile> Create(const std::string& windowsPath) = 0;
  // A closed mapped file (see MappedFile.h for its operations).
  virtual std::unique_ptr<MappedFile> NewMappedFile() = 0;
};

// The system's own files (stdio streams, MappedFile as it is).
FileSystem& SystemFiles();
// The file system the catalog uses now.
FileSystem& Files();
// Makes `files` the one Files() returns (null: SystemFiles()) and returns the
// one it replaces. Tests only; `files` must outlive its installation.
FileSystem* InstallFiles(FileSystem* files);

}  // namespace quorvan::platform
