#pragma once
// A PDF file's objects: finds them through the cross-reference (classic
// tables and trailers, cross-reference streams, object streams, incremental
// updates along /Prev where the newest definition wins), falls back to a scan
// of the file for "N G obj" when the cross-reference is missing or damaged,
// and decodes streams through their filter chains, within the limits of
// PdfLimits. An encrypted file (the standard security handler with the empty
// user password, PdfSecurity) has its strings and streams decrypted as
// objects are loaded: not the /Encrypt dictionary's, not cross-reference
// streams', and not again for the members of an object stream. A limit,
// once passed, is remembered (failure()) and every later call returns empty
// objects, so callers need only check it between steps. Borrows the file's
// bytes, which must outlive it. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kits/common/KitError.h"
#include "kits/pdf/PdfLimits.h"
#include "kits/pdf/PdfObject.h"
#include "kits/pdf/PdfSecurity.h"

namespace quorvan::kits::pdf {

class PdfDocument {
 public:
  PdfDocument(std::string_view bytes, const PdfLimits& limits) : bytes_(bytes), limits_(limits) {}

  // Recognises the file, reads its cross-reference and trailer and finds the
  // catalog. Fails with the Pdf module on a file that is not PDF, has no
  // catalog even after a scan, or needs a password to be read.
  KitError Open();

  // The object a reference names (a null object when it does not exist), or
  // the object itself when it is not a reference.
  PdfObject Resolve(const PdfObject& object);
  // dict[key], resolved; a null object when dict is null or lacks the key.
  PdfObject Get(const PdfDict* dict, std::string_view key);

  // A stream's bytes through its filters. False (out empty) for a filter the
  // reader does not decode (images) or an object that is not a stream.
  bool DecodeStream(const PdfObject& stream, std::string& out);

  const PdfDict* Catalog() const { return catalog_.Dict(); }
  KitError failure() const { return failure_; }
  void Fail(KitError error) {
    if (failure_.Ok()) failure_ = error;
  }
  const PdfLimits& limits() const { return limits_; }

 private:
  struct XrefEntry {
    std::uint8_t kind = 0;     // 1: at offset in the file; 2: inside object stream `container`
    std::uint64_t offset = 0;  // kind 1: file offset; kind 2: index in the object stream
    std::uint32_t container = 0;
  };
  struct ObjectStream {
    std::string data;
    std::vector<std::pair<std::uint32_t, std::size_t>> members;  // number, offset in data
  };

  bool ReadXrefChain(std::uint64_t start);
  bool ReadXrefSection(std::uint64_t offset, std::vector<std::uint64_t>& next);
  bool ReadClassicTable(PdfParser& parser, std::vector<std::uint64_t>& next);
  bool ReadXrefStream(const PdfObject& stream, std::vector<std::uint64_t>& next);
  void TakeTrailer(const PdfObject& trailer, std::vector<std::uint64_t>& next);
  void AddEntry(std::uint32_t number, const XrefEntry& entry);
  // Builds scanned_ from every "N G obj" in the file (the last one wins) and
  // scans trailers for the catalog reference.
  void ScanFile();
  // Only the scan's offsets (scanned_), for an object the table misplaces.
  void ScanOffsets();
  bool FindCatalog();
  // Opens the trailer's /Encrypt, when there is one, and forgets the objects
  // loaded before, which were read without decryption.
  KitError OpenSecurity();
  // The /CF dictionary with each crypt filter and its entries resolved.
  PdfObject ResolvedCryptFilters(const PdfDict& filters);
  // object with every string in it decrypted with the key of object number.
  PdfObject DecryptStrings(const PdfObject& object, std::uint32_t number,
                           std::uint32_t generation) const;

  // The object "N G obj" at offset; false when no such header is there.
  bool ParseIndirectAt(std::uint64_t offset, std::uint32_t number, PdfObject& out,
                       std::uint32_t* generation = nullptr);
  PdfObject Load(std::uint32_t number);
  PdfObject LoadFromObjectStream(std::uint32_t container, std::uint64_t index,
                                 std::uint32_t number);
  std::string_view RawStreamBytes(const PdfObject& stream);
  bool Charge(std::uint64_t bytes);

  std::string_view bytes_;
  PdfLimits limits_;
  KitError failure_;
  std::unordered_map<std::uint32_t, XrefEntry> xref_;
  std::unordered_map<std::uint32_t, std::uint64_t> scanned_;
  bool scannedFile_ = false;
  PdfObject trailer_;
  PdfObject catalog_;
  std::unordered_map<std::uint32_t, PdfObject> cache_;
  std::unordered_set<std::uint32_t> loading_;
  std::unordered_map<std::uint32_t, std::unique_ptr<ObjectStream>> objectStreams_;
  std::uint64_t decodedBytes_ = 0;
  std::unique_ptr<PdfSecurity> security_;
  std::uint32_t encryptNumber_ = 0;  // the /Encrypt dictionary's object, when indirect
  // The object number and generation of each stream loaded, by where its
  // bytes start: a stream's key is its object's.
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> streamOwners_;
};

}  // namespace quorvan::kits::pdf
