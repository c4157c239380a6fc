/*
 * Interposes on the installed file system: the constructor installs this object and keeps the one
 * it replaced, and every open, create and real map is passed on to that one. The files handed out
 * are wrapped, so each append asks Admit and each map asks AdmitMap before the real file is
 * touched, and each unmap hands its view back through ReleaseView. Counters and budgets live in
 * the FaultyFiles object behind one mutex, so all files and threads draw on the same room and
 * count toward the same n-th append or map. Reads go straight through.
 */
#include "common/FaultyFiles.h"

#include <algorithm>

namespace quorvan::test {

namespace {

class FaultyBlockFile final : public platform::BlockFile {
 public:
  // Owns the real file; owner_ must outlive this wrapper, since every append reaches back into it.
  FaultyBlockFile(FaultyFiles& owner, std::unique_ptr<platform::BlockFile> real)
      : owner_(owner), real_(std::move(real)) {}

  bool Read(void* buffer, std::size_t size) override { return real_->Read(buffer, size); }

  // A short admission writes only the admitted prefix and then reports failure, as a full disk
  // does: with 10 bytes of room, appending 25 bytes writes 10, returns false and leaves the room
  // at 0.
  bool Append(const void* buffer, std::size_t size) override {
    const std::uint64_t admitted = owner_.Admit(size);
    // A refused or roomless append writes nothing, but a zero-byte append is still passed on,
    // since 0 admitted is then the whole request.
    if (admitted == 0 && size != 0) return false;
    if (!real_->Append(buffer, static_cast<std::size_t>(admitted))) return false;
    return admitted == size;
  }

 private:
  FaultyFiles& owner_;
  std::unique_ptr<platform::BlockFile> real_;
};

class FaultyMappedFile final : public platform::MappedFile {
 public:
  explicit FaultyMappedFile(FaultyFiles& owner) : owner_(owner) {}
  ~FaultyMappedFile() override { Unmap(); }  // the base's Close no longer reaches this Unmap

  bool Map(std::uint64_t size) override {
    Unmap();  // a map releases the earlier view first, failing or not, as the real one does
    const std::uint64_t onDisk = FileSize();
    // Only the bytes past the current end of the file count as growth: mapping a 4096-byte file at
    // 10000 bytes charges 5904 bytes of room, and a view no larger than the file charges none.
    const MapFailure refused = owner_.AdmitMap(size > onDisk ? size - onDisk : 0, size);
    if (refused != MapFailure::kNone) {
      SetMapFailure(refused);
      return false;
    }
    // AdmitMap has already charged the view, so a real failure hands its address space back before
    // reporting.
    if (!MappedFile::Map(size)) {
      owner_.ReleaseView(size);
      return false;
    }
    return true;
  }

  void Unmap() override {
    // The view's size is read before the base Unmap runs, so the amount returned is the amount
    // charged at Map.
    owner_.ReleaseView(size());
    MappedFile::Unmap();
  }

 private:
  FaultyFiles& owner_;
};

}  // namespace

FaultyFiles::FaultyFiles() : replaced_(platform::InstallFiles(this)) {}

FaultyFiles::~FaultyFiles() { platform::InstallFiles(replaced_); }

// Counting restarts here, and 0 turns the fault off. Only the n-th append fails, so after
// FailAppend(2) the first append passes, the second is refused and the third passes again.
void FaultyFiles::FailAppend(int nth) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failAppend_ = nth;
  appends_ = 0;
}

// Appends and map growth share one room, and both counters restart.
void FaultyFiles::LimitRoom(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  limited_ = true;
  room_ = bytes;
  appends_ = 0;
  maps_ = 0;
}

void FaultyFiles::FailMap(int nth) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failMap_ = nth;
  maps_ = 0;
}

void FaultyFiles::LimitAddressSpace(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  addressLimited_ = true;
  addressRoom_ = bytes;
  maps_ = 0;
}

int FaultyFiles::appends() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return appends_;
}

int FaultyFiles::maps() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return maps_;
}

std::uint64_t FaultyFiles::Admit(std::uint64_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++appends_;
  // The forced failure is checked first, so a refused append takes no room.
  if (failAppend_ != 0 && appends_ == failAppend_) return 0;
  if (!limited_) return size;
  // Room only shrinks, so once it reaches 0 every later append of one byte or more is refused
  // outright.
  const std::uint64_t admitted = std::min(size, room_);
  room_ -= admitted;
  return admitted;
}

platform::MappedFile::MapFailure FaultyFiles::AdmitMap(std::uint64_t growth, std::uint64_t view) {
  using Failure = platform::MappedFile::MapFailure;
  const std::lock_guard<std::mutex> lock(mutex_);
  ++maps_;
  if (failMap_ != 0 && maps_ == failMap_) return Failure::kOther;
  // Nothing is charged unless every check passes. With 100 bytes of room, a map that grows the
  // file by 150 fails as a full disk and the room stays at 100, though the attempt still counts in
  // maps_.
  if (limited_ && growth > room_) return Failure::kNoDiskSpace;
  if (addressLimited_ && view > addressRoom_) return Failure::kNoAddressSpace;
  if (limited_) room_ -= growth;
  if (addressLimited_) addressRoom_ -= view;
  return Failure::kNone;
}

void FaultyFiles::ReleaseView(std::uint64_t view) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The address space is tracked only when it is limited, so without a limit a release does
  // nothing.
  if (addressLimited_) addressRoom_ += view;
}

std::unique_ptr<platform::BlockFile> FaultyFiles::OpenForReading(const std::string& windowsPath) {
  // A file the real system cannot open is returned as null instead of being wrapped.
  std::unique_ptr<platform::BlockFile> real = replaced_->OpenForReading(windowsPath);
  if (!real) return nullptr;
  return std::make_unique<FaultyBlockFile>(*this, std::move(real));
}

std::unique_ptr<platform::BlockFile> FaultyFiles::Create(const std::string& windowsPath) {
  std::unique_ptr<platform::BlockFile> real = replaced_->Create(windowsPath);
  if (!real) return nullptr;
  return std::make_unique<FaultyBlockFile>(*this, std::move(real));
}

std::unique_ptr<platform::MappedFile> FaultyFiles::NewMappedFile() {
  return std::make_unique<FaultyMappedFile>(*this);
}

}  // namespace quorvan::test
