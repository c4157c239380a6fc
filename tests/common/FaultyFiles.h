#pragma once
// A file system for tests that passes everything to the system's own and
// makes chosen operations fail the way a real system does:
//   - FailAppend(n): the n-th block append from now on writes nothing and fails
//     (a refused write);
//   - LimitRoom(bytes): the disk holds `bytes` more bytes; an append that does
//     not fit writes what fits and fails, a mapped file that would grow past
//     the room fails to map (a full disk);
//   - FailMap(n): the n-th map from now on fails;
//   - LimitAddressSpace(bytes): the views of its mapped files together may
//     take `bytes`; a map that would go past that fails as one with no room
//     in the address space (a 32-bit process's limit, made small).
// Each failed map gives the reason a real one would (MappedFile::MapFailure).
// Installed for the lifetime of the object (Files() returns it), so it must be
// made and destroyed while no engine is working on a catalog. Faults reach the
// files opened or made while it is installed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"

namespace quorvan::test {

class FaultyFiles final : public platform::FileSystem {
 public:
  FaultyFiles();
  ~FaultyFiles() override;  // installs the file system it replaced again
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  void FailAppend(int nth);
  void LimitRoom(std::uint64_t bytes);
  void FailMap(int nth);
  void LimitAddressSpace(std::uint64_t bytes);

  // Appends and maps seen since the last Fail*/LimitRoom call.
  int appends() const;
  int maps() const;

  std::unique_ptr<platform::BlockFile> OpenForReading(const std::string& windowsPath) override;
  std::unique_ptr<platform::BlockFile> Create(const std::string& windowsPath) override;
  std::unique_ptr<platform::MappedFile> NewMappedFile() override;

  // Called by the files it hands out: how many of `size` bytes may be
  // written now (size when all; fewer when an append fails or the disk fills).
  std::uint64_t Admit(std::uint64_t size);
  // Whether a map that adds `growth` bytes to a file and takes a view of
  // `view` bytes may go ahead (kNone), or why it fails. A map that goes ahead
  // holds its view's bytes until ReleaseView.
  platform::MappedFile::MapFailure AdmitMap(std::uint64_t growth, std::uint64_t view);
  void ReleaseView(std::uint64_t view);

 private:
  mutable std::mutex mutex_;
  platform::FileSystem* replaced_;
  int failAppend_ = 0;  // 0: none
  int failMap_ = 0;
  bool limited_ = false;
  std::uint64_t room_ = 0;
  bool addressLimited_ = false;
  std::uint64_t addressRoom_ = 0;  // bytes of views still to be had
  int appends_ = 0;
  int maps_ = 0;
};

}  // namespace quorvan::test
