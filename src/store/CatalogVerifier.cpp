#include "store/CatalogVerifier.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/LittleEndian.h"
#include "platform/FileOps.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"
#include "store/CatalogFiles.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

constexpr std::size_t kShownPerKind = 3;

// Record `index` of an array of `Record`s starting at `bytes`, read as the
// store reads it: through the store's own struct, so that the checker follows
// any change of the layout.
template <typename Record>
Record RecordOf(const unsigned char* bytes, std::size_t index) {
  Record record;
  std::memcpy(&record, bytes + sizeof(Record) * index, sizeof(Record));
  return record;
}

std::string Num(std::uint64_t n) { return std::to_string(n); }

// The damage found, a few lines per kind and a count of the rest.
class DamageList {
 public:
  // `kind` groups lines of one sort ("DictRoot.bin/text") for the cut.
  void Add(const std::string& kind, const std::string& line) {
    std::size_t& seen = seen_[kind];
    if (++seen <= kShownPerKind) {
      lines_.push_back(line);
    } else if (seen == kShownPerKind + 1) {
      order_.push_back(kind);
    }
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = lines_;
    for (const std::string& kind : order_) {
      const std::size_t more = seen_.at(kind) - kShownPerKind;
      lines.push_back(kind.substr(0, kind.find('/')) + ": " + Num(more) + " more like the above");
    }
    return lines;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> order_;
  std::map<std::string, std::size_t> seen_;
};

// One catalog file read whole (block files) or through its header only.
struct FileImage {
  bool exists = false;
  bool readable = true;
  std::uint64_t size = 0;
  std::string bytes;  // the whole file in a full check of a block file
};

// Reads the size of `path` and, with `whole`, its bytes. The quick check
// reads `headerEvery` bytes' first four bytes instead (the blocks' `used`).
FileImage ReadImage(const std::string& path, bool whole, std::size_t headerEvery,
                    std::vector<std::uint32_t>* headers) {
  FileImage image;
  // Whether the file is there is asked without opening it: on Windows a file
  // that an index run holds cannot be opened, yet it exists.
  platform::FileIdentity identity;
  if (!platform::IdentityOf(path, &identity)) return image;
  image.exists = true;
  std::FILE* file = platform::OpenFile(path, "rb");
  if (file == nullptr) {
    image.readable = false;
    return image;
  }
  {
    // The size as the platform reports it (64 bits everywhere).
    platform::MappedFile sized;
    if (sized.Open(path, platform::MappedFile::Access::kReadExisting)) {
      image.size = sized.FileSize();
    }
  }
  if (whole) {
    // A file larger than a string can hold (past 2 GB in a 32-bit build)
    // cannot be read whole: asking for it would throw, or cut its size.
    if (image.size > image.bytes.max_size()) {
      image.readable = false;
    } else {
      try {
        image.bytes.resize(static_cast<std::size_t>(image.size));
      } catch (const std::bad_alloc&) {
        image.readable = false;
      }
    }
    if (image.readable && image.size > 0 &&
        std::fread(image.bytes.data(), 1, image.size, file) != image.size) {
      image.readable = false;
    }
  } else if (headerEvery > 0 && headers != nullptr) {
    // Steps of one block, each a 64-bit seek: fseek works a relative step out
    // from the absolute position, which may pass what its `long` holds.
    const auto step = static_cast<std::int64_t>(headerEvery - 4);
    for (std::uint64_t at = 0; at + headerEvery <= image.size; at += headerEvery) {
      unsigned char head[4];
      if ((at > 0 && !platform::SeekFile(file, step, SEEK_CUR)) ||
          std::fread(head, 1, 4, file) != 4) {
        image.readable = false;
        break;
      }
      headers->push_back(LoadLe32(head));
    }
  }
  std::fclose(file);
  return image;
}

// The `used` values of a block file and the checks that need nothing else:
// whole blocks, used within capacity, and for `full` lists every block but
// the last one full. Returns the used values, clamped.
std::vector<std::uint32_t> CheckBlockHeaders(const std::string& name, const FileImage& image,
                                             std::size_t blockSize, std::uint32_t capacity,
                                             bool everyBlockButLastFull,
                                             const std::vector<std::uint32_t>& quickHeaders,
                                             DamageList& damage) {
  if (image.size % blockSize != 0) {
    damage.Add(name + "/size", name + ": " + Num(image.size) + " bytes is not a whole number of " +
                                   Num(blockSize) + "-byte blocks (cut short?)");
  }
  std::vector<std::uint32_t> used;
  const std::size_t blocks = image.size / blockSize;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t u = 0;
    if (!image.bytes.empty()) {
      u = LoadLe32(reinterpret_cast<const unsigned char*>(image.bytes.data()) + b * blockSize);
    } else if (b < quickHeaders.size()) {
      u = quickHeaders[b];
    }
    if (u > capacity) {
      damage.Add(name + "/used", name + ": block " + Num(b) + " says " + Num(u) +
                                     " in use, more than its " + Num(capacity));
      u = capacity;
    }
    used.push_back(u);
  }
  for (std::size_t b = 0; b + 1 < used.size(); ++b) {
    if (everyBlockButLastFull && used[b] < capacity) {
      damage.Add(name + "/partial", name + ": block " + Num(b) + " holds " + Num(used[b]) + " of " +
                                        Num(capacity) + " but is not the last block");
    }
  }
  if (!used.empty() && used.back() == 0) {
    damage.Add(name + "/empty", name + ": the last block is empty (the engine never writes one)");
  }
  return used;
}

// A text block file: the text area of block b, `used` bytes of it in use.
struct TextBlocks {
  const FileImage* image = nullptr;
  std::size_t blockSize = 0;
  std::uint32_t capacity = 0;
  std::vector<std::uint32_t> used;

  // The text at a global offset, or null when it does not resolve.
  const char* Resolve(std::uint32_t offset) const {
    if (image == nullptr || image->bytes.empty()) return nullptr;
    const std::size_t b = offset / capacity;
    const std::uint32_t position = offset % capacity;
    if (b >= used.size() || position >= used[b]) return nullptr;
    const char* text = image->bytes.data() + b * blockSize + 4 + position;
    return std::memchr(text, 0, used[b] - position) != nullptr ? text : nullptr;
  }
  // Every block's used area ends with the NUL of its last text.
  void CheckEnds(const std::string& name, DamageList& damage) const {
    if (image == nullptr || image->bytes.empty()) return;
    for (std::size_t b = 0; b < used.size(); ++b) {
      if (used[b] > 0 && image->bytes[b * blockSize + 4 + used[b] - 1] != '\0') {
        damage.Add(name + "/end", name + ": block " + Num(b) +
                                      " ends inside a text (its used part has no final NUL)");
      }
    }
  }
};

// The word index file: its count and size checks; the count, clamped.
std::uint32_t CheckWordIndexFile(const std::string& name, std::uint64_t size, std::uint32_t count,
                                 std::uint32_t entrySize, DamageList& damage) {
  if (size % kMegabyte != 0) {
    damage.Add(name + "/size",
               name + ": " + Num(size) + " bytes is not a whole number of megabytes (cut short?)");
  }
  if (size < 4) {
    damage.Add(name + "/count", name + ": too short to hold its count");
    return 0;
  }
  const std::uint64_t room = (size - 4) / entrySize;
  if (count > room) {
    damage.Add(name + "/count",
               name + ": says " + Num(count) + " in use but holds only " + Num(room));
    return static_cast<std::uint32_t>(room);
  }
  return count;
}

using catalog_files::kDictRoot;
using catalog_files::kDictWords;
using catalog_files::kFileMap;
using catalog_files::kFileNames;
using catalog_files::kWordMap;
using catalog_files::kWordPos;

// The full check's cross-file part, over everything read whole.
class DeepCheck {
 public:
  // `damage` and `report` must outlive the check.
  DeepCheck(DamageList& damage, CatalogReport& report) : damage_(damage), report_(report) {}

  void Run(const FileImage& root, const std::vector<std::uint32_t>& rootUsed,
           const TextBlocks& words, const FileImage& fileMap,
           const std::vector<std::uint32_t>& fileUsed, const TextBlocks& names,
           const unsigned char* wordMap, std::uint64_t wordMapSize, std::uint32_t records,
           const unsigned char* wordPos, std::uint64_t wordPosSize, std::uint32_t slots) {
    map_ = wordMap;
    pos_ = wordPos;
    records_ = records;
    slots_ = slots;
    CheckFiles(fileMap, fileUsed, names);
    CheckRecords();
    CheckTail(kWordMap, wordMap, wordMapSize, 4 + std::uint64_t{sizeof(WordMapRecord)} * records);
    CheckTail(kWordPos, wordPos, wordPosSize, 4 + std::uint64_t{4} * slots);
    CheckWords(root, rootUsed, words);
    for (std::uint32_t i = 0; i < records_; ++i) {
      if (reached_[i] == 0) {
        damage_.Add("WordMap.bin/orphan",
                    std::string(kWordMap) + ": record " + Num(i) + " belongs to no word");
      }
    }
  }

 private:
  WordMapRecord RecordAt(std::uint32_t i) const {
    return RecordOf<WordMapRecord>(map_ + WordIndex::kHeaderSize, i);
  }

  void CheckFiles(const FileImage& fileMap, const std::vector<std::uint32_t>& used,
                  const TextBlocks& names) {
    names.CheckEnds(kFileNames, damage_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileMap.bytes.data());
    for (std::size_t b = 0; b < used.size(); ++b) {
      for (std::uint32_t k = 0; k < used[b]; ++k) {
        const std::uint32_t id = static_cast<std::uint32_t>(b * FileMapBlock::kCapacity + k);
        const FileMapRecord r = RecordOf<FileMapRecord>(
            bytes + b * sizeof(FileMapBlock) + offsetof(FileMapBlock, records), k);
        const std::string at = std::string(kFileMap) + ": record " + Num(id);
        if (r.documentId != id) {
          damage_.Add("FileMap.bin/id", at + " carries the id " + Num(r.documentId));
        }
        if (std::memchr(r.excerpt, 0, kExcerptLength + 1) == nullptr) {
          damage_.Add("FileMap.bin/excerpt", at + ": its excerpt has no end");
        }
        const char* path = names.Resolve(r.nameOffset);
        if (path == nullptr || *path == '\0') {
          damage_.Add("FileMap.bin/name",
                      at + ": its path (offset " + Num(r.nameOffset) + ") is not in " + kFileNames);
        }
        wordCounts_.push_back(r.wordCount);
      }
    }
    report_.documents = static_cast<std::uint32_t>(wordCounts_.size());
  }

  // Each record on its own: document, slots tiling WordPos.bin, positions.
  void CheckRecords() {
    reached_.assign(records_, 0);
    std::uint64_t nextSlot = 0;
    for (std::uint32_t i = 0; i < records_; ++i) {
      const WordMapRecord r = RecordAt(i);
      const std::string at = std::string(kWordMap) + ": record " + Num(i);
      if (r.documentId >= wordCounts_.size()) {
        damage_.Add("WordMap.bin/document",
                    at + " names document " + Num(r.documentId) + ", which is not in " + kFileMap);
      }
      if (r.positionCount == 0 || r.reserved != 0) {
        damage_.Add("WordMap.bin/fields", at + " has " + Num(r.positionCount) +
                                              " positions and reserved field " + Num(r.reserved));
      }
      if (r.previousRecord != kNoRecord && r.previousRecord >= i) {
        damage_.Add("WordMap.bin/link", at + " links forwards to record " + Num(r.previousRecord));
      }
      if (r.firstSlot != nextSlot) {
        damage_.Add("WordMap.bin/slots", at + " starts at slot " + Num(r.firstSlot) +
                                             " where slot " + Num(nextSlot) + " is next");
      }
      nextSlot = std::uint64_t{r.firstSlot} + r.positionCount;
      if (nextSlot > slots_) {
        damage_.Add("WordMap.bin/slots", at + ": its positions end at slot " + Num(nextSlot) +
                                             ", past the " + Num(slots_) + " in use in " +
                                             kWordPos);
        continue;
      }
      const std::uint32_t limit =
          r.documentId < wordCounts_.size() ? wordCounts_[r.documentId] : 0xFFFFFFFFu;
      std::uint32_t last = 0;
      for (std::uint32_t j = 0; j < r.positionCount; ++j) {
        const std::uint32_t p = LoadLe32(pos_ + 4 + std::size_t{4} * (r.firstSlot + j));
        if (p <= last || p > limit) {
          damage_.Add("WordPos.bin/position",
                      std::string(kWordPos) + ": slot " + Num(std::uint64_t{r.firstSlot} + j) +
                          " (record " + Num(i) + ") holds position " + Num(p) +
                          (p <= last ? ", not above the one before"
                                     : ", beyond its document's " + Num(limit) + " words"));
          break;
        }
        last = p;
      }
      report_.positions += r.positionCount;
    }
    if (nextSlot != slots_) {
      damage_.Add("WordPos.bin/count", std::string(kWordPos) + ": " + Num(slots_) +
                                           " slots in use, but the records end at " +
                                           Num(nextSlot));
    }
    report_.records = records_;
  }

  // The bytes past the used part are zero.
  void CheckTail(const char* name, const unsigned char* data, std::uint64_t size,
                 std::uint64_t usedEnd) {
    if (data == nullptr) return;
    for (std::uint64_t at = usedEnd; at < size; ++at) {
      if (data[at] != 0) {
        damage_.Add(std::string(name) + "/tail",
                    std::string(name) + ": byte " + Num(at) + " past the used part is not zero");
        return;
      }
    }
  }

  // The entries: texts, repeated words, chains and occurrence counts.
  void CheckWords(const FileImage& root, const std::vector<std::uint32_t>& used,
                  const TextBlocks& words) {
    words.CheckEnds(kDictWords, damage_);
    std::unordered_set<std::string> folded;
    const auto* bytes = reinterpret_cast<const unsigned char*>(root.bytes.data());
    for (std::size_t b = 0; b < used.size(); ++b) {
      for (std::uint32_t k = 0; k < used[b]; ++k) {
        const DictEntry e = RecordOf<DictEntry>(
            bytes + b * sizeof(DictRootBlock) + offsetof(DictRootBlock, entries), k);
        const std::uint32_t number = static_cast<std::uint32_t>(b * DictRootBlock::kCapacity + k);
        const std::string at = std::string(kDictRoot) + ": word " + Num(number);
        ++report_.words;
        const char* text = words.Resolve(e.wordOffset);
        if (text == nullptr || *text == '\0') {
          damage_.Add("DictRoot.bin/text",
                      at + ": its text (offset " + Num(e.wordOffset) + ") is not in " + kDictWords);
        } else {
          std::string key(text);
          for (char& c : key) c = static_cast<char>(FoldChar(static_cast<std::uint8_t>(c)));
          if (!folded.insert(key).second) {
            damage_.Add("DictRoot.bin/repeat", at + " repeats an earlier word");
          }
        }
        CheckChain(at, e.occurrenceCount, e.chainHead);
      }
    }
  }

  void CheckChain(const std::string& at, std::uint32_t occurrences, std::uint32_t head) {
    std::uint64_t stored = 0;
    std::uint32_t lastDocument = 0xFFFFFFFFu;
    bool first = true;
    for (std::uint32_t i = head; i != kNoRecord;) {
      if (i >= records_) {
        damage_.Add("DictRoot.bin/chain", at + ": its chain reaches record " + Num(i) +
                                              ", past the " + Num(records_) + " in " + kWordMap);
        break;
      }
      if (reached_[i]++ != 0) {
        damage_.Add("DictRoot.bin/shared",
                    at + ": record " + Num(i) + " is also reached by another chain");
        break;
      }
      const WordMapRecord r = RecordAt(i);
      if (!first && r.documentId >= lastDocument) {
        damage_.Add("DictRoot.bin/order",
                    at + ": its chain does not descend by document at record " + Num(i));
      }
      first = false;
      lastDocument = r.documentId;
      stored += r.positionCount;
      if (r.previousRecord != kNoRecord && r.previousRecord >= i)
        break;  // reported with the record
      i = r.previousRecord;
    }
    if (occurrences < stored) {
      damage_.Add("DictRoot.bin/count", at + " counts " + Num(occurrences) +
                                            " occurrences but its records hold " + Num(stored));
    }
  }

  DamageList& damage_;
  CatalogReport& report_;
  const unsigned char* map_ = nullptr;
  const unsigned char* pos_ = nullptr;
  std::uint32_t records_ = 0;
  std::uint32_t slots_ = 0;
  std::vector<std::uint32_t> wordCounts_;  // per document
  std::vector<std::uint8_t> reached_;      // per record: chains that reach it
};

}  // namespace

CatalogReport CatalogVerifier::Verify(const std::string& windowsFolder, Depth depth) {
  CatalogReport report;
  DamageList damage;
  const bool full = depth == Depth::kFull;
  auto path = [&windowsFolder](const char* name) { return windowsFolder + name; };

  const char* names[] = {kWordMap, kWordPos, kDictRoot, kDictWords, kFileMap, kFileNames};
  std::size_t present = 0;
  for (const char* name : names) {
    if (platform::FileIdentity identity; platform::IdentityOf(path(name), &identity)) {
      ++present;
    } else {
      damage.Add(std::string(name) + "/missing", std::string(name) + ": missing");
    }
  }
  if (present == 0) {
    report.absent = true;
    return report;
  }

  // The word index, read through its mapping as a reader: the lock.
  platform::MappedFile wordMap, wordPos;
  std::uint64_t mapSize = 0, posSize = 0;
  std::uint32_t mapCount = 0, posCount = 0;
  // The size is read from the file once it is open as a reader: read before,
  // while a build held the file, it would be none, and the build may let go
  // in between. A missing file stays closed and missing.
  auto openIndexFile = [&](platform::MappedFile& file, const char* name, std::uint64_t* size,
                           std::uint32_t* count) {
    if (!file.Open(path(name), platform::MappedFile::Access::kReadExisting)) {
      return file.openFoundNoFile();
    }
    *size = file.FileSize();
    if (*size >= 4 && file.Map(*size)) *count = LoadLe32(file.data());
    return true;
  };
  if (!openIndexFile(wordMap, kWordMap, &mapSize, &mapCount) ||
      !openIndexFile(wordPos, kWordPos, &posSize, &posCount)) {
    report.checked = false;
    return report;
  }
  std::uint32_t records = 0, slots = 0;
  if (wordMap.isOpen()) records = CheckWordIndexFile(kWordMap, mapSize, mapCount, 16, damage);
  if (wordPos.isOpen()) slots = CheckWordIndexFile(kWordPos, posSize, posCount, 4, damage);
  if (wordMap.isOpen() && wordMap.data() == nullptr && mapSize >= 4) {
    damage.Add("WordMap.bin/read", std::string(kWordMap) + ": cannot be read");
    records = 0;
  }
  if (wordPos.isOpen() && wordPos.data() == nullptr && posSize >= 4) {
    damage.Add("WordPos.bin/read", std::string(kWordPos) + ": cannot be read");
    slots = 0;
  }

  std::vector<std::uint32_t> rootHeads, wordsHeads, mapHeads, namesHeads;
  const FileImage root = ReadImage(path(kDictRoot), full, sizeof(DictRootBlock), &rootHeads);
  const FileImage words = ReadImage(path(kDictWords), full, sizeof(DictWordsBlock), &wordsHeads);
  const FileImage fileMap = ReadImage(path(kFileMap), full, sizeof(FileMapBlock), &mapHeads);
  const FileImage fileNames =
      ReadImage(path(kFileNames), full, sizeof(FileNamesBlock), &namesHeads);
  using Named = std::pair<const FileImage*, const char*>;
  for (const auto& [image, name] : {Named{&root, kDictRoot}, Named{&words, kDictWords},
                                    Named{&fileMap, kFileMap}, Named{&fileNames, kFileNames}}) {
    if (!image->readable)
      damage.Add(std::string(name) + "/read", std::string(name) + ": cannot be read");
  }
  const auto rootUsed = CheckBlockHeaders(kDictRoot, root, sizeof(DictRootBlock),
                                          DictRootBlock::kCapacity, true, rootHeads, damage);
  TextBlocks wordTexts{&words, sizeof(DictWordsBlock), DictWordsBlock::kCapacity,
                       CheckBlockHeaders(kDictWords, words, sizeof(DictWordsBlock),
                                         DictWordsBlock::kCapacity, false, wordsHeads, damage)};
  const auto fileUsed = CheckBlockHeaders(kFileMap, fileMap, sizeof(FileMapBlock),
                                          FileMapBlock::kCapacity, true, mapHeads, damage);
  TextBlocks nameTexts{&fileNames, sizeof(FileNamesBlock), FileNamesBlock::kCapacity,
                       CheckBlockHeaders(kFileNames, fileNames, sizeof(FileNamesBlock),
                                         FileNamesBlock::kCapacity, false, namesHeads, damage)};
  for (std::uint32_t u : rootUsed) report.words += u;
  for (std::uint32_t u : fileUsed) report.documents += u;
  report.records = records;
  if (full) {
    report.words = report.documents = 0;
    DeepCheck(damage, report)
        .Run(root, rootUsed, wordTexts, fileMap, fileUsed, nameTexts, wordMap.data(), mapSize,
             records, wordPos.data(), posSize, slots);
  }
  report.damage = damage.Lines();
  return report;
}

}  // namespace quorvan
