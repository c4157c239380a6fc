/*
 * Opens a PDF held in memory and loads its objects by number. Open finds the header and follows
 * the cross-reference chain from the last startxref through classic tables and cross-reference
 * streams, newest section first, merging their trailers. It then sets up decryption from /Encrypt,
 * and rebuilds the table by scanning for "N G obj" when the chain or the catalog is unusable. Load
 * reads an object from the file or an object stream, decrypts its strings and caches it, and
 * DecodeStream decrypts and unfilters a stream's bytes. The first hard failure is kept in
 * failure_, which stops later loads and is what Open returns.
 */
#include "kits/pdf/PdfDocument.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "kits/pdf/PdfFilters.h"

namespace quorvan::kits::pdf {

namespace {

constexpr unsigned kPdf = static_cast<unsigned>(KitModule::Pdf);

KitError PdfFail(KitStep step, unsigned line) {
  return KitError(KitModule::Pdf, step, static_cast<std::uint16_t>(line));
}
#define PDF_FAIL(step) PdfFail(KitStep::step, __LINE__)

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The /Type entry is looked up as written, without resolving, so a /Type given as a reference does
// not match.
bool HasType(const PdfObject& object, std::string_view type) {
  const PdfDict* dict = object.Dict();
  const PdfObject* value = dict != nullptr ? dict->Find("Type") : nullptr;
  return value != nullptr && value->IsName(type);
}

// Cross-reference streams are never encrypted.
bool IsXrefStream(const PdfObject& object) {
  // Load uses this to leave such streams' strings as they are, even when a security handler is
  // open.
  return object.Is(PdfType::Stream) && HasType(object, "XRef");
}

// The last occurrence of word in bytes at or before `before`, or npos.
std::size_t FindLast(std::string_view bytes, std::string_view word) { return bytes.rfind(word); }

}  // namespace

KitError PdfDocument::Open() {
  static_assert(kPdf == 9);
  // Only the first 1024 bytes are searched, so leading bytes before the header are tolerated:
  // "%PDF-" at offset 200 still opens, at offset 2000 it does not.
  const std::size_t header = bytes_.substr(0, 1024).find("%PDF-");
  if (header == std::string_view::npos) {
    return KitError(KitModule::Pdf, KitStep::UnknownFormat, static_cast<std::uint16_t>(__LINE__));
  }
  // The last startxref is taken because incremental updates append newer ones after older ones;
  // the parser starts just past its 9 letters.
  const std::size_t startxref = FindLast(bytes_, "startxref");
  bool chainRead = false;
  if (startxref != std::string_view::npos) {
    PdfParser parser(bytes_, startxref + 9);
    PdfObject offset;
    // The offset is read as an integer in 0..INT64_MAX; anything else takes the -1 fallback,
    // leaving chainRead false so the scan below takes over.
    if (parser.ParseObject(offset, 1, false) && IntegerOf(&offset, -1, 0, INT64_MAX) >= 0) {
      chainRead = ReadXrefChain(static_cast<std::uint64_t>(IntegerOf(&offset, 0, 0, INT64_MAX)));
    }
  }
  // A ceiling or depth failure met while reading the chain is final; no scan is tried after it.
  if (failure_.failed()) return failure_;
  if (chainRead) {
    // Security is opened before FindCatalog so that the catalog and what it reaches are loaded
    // with decryption.
    if (const KitError security = OpenSecurity(); security.failed()) return security;
  }
  if (!chainRead || !FindCatalog()) {
    // The cross-reference is missing or damaged: find the objects by a scan.
    xref_.clear();
    // Cached objects were resolved against the discarded table and must not survive into the
    // scanned one.
    cache_.clear();
    ScanFile();
    if (failure_.failed()) return failure_;
    // On the chain path security may already be open, and then the scan's loads were decrypted
    // from the start.
    if (security_ == nullptr) {
      if (const KitError security = OpenSecurity(); security.failed()) return security;
      if (security_ != nullptr) {
        // Object streams were unpacked without decryption: scan again.
        xref_.clear();
        ScanFile();
        if (failure_.failed()) return failure_;
      }
    }
    // A recorded failure is preferred to the generic structure error, so the caller sees the
    // ceiling or depth that stopped the search.
    if (!FindCatalog()) return failure_.failed() ? failure_ : PDF_FAIL(PdfStructure);
  }
  if (failure_.failed()) return failure_;
  return KitError();
}

// Each crypt filter, and each entry inside a filter's dictionary, is resolved one level, so the
// security handler receives direct values rather than references.
PdfObject PdfDocument::ResolvedCryptFilters(const PdfDict& filters) {
  PdfDict resolved;
  for (const auto& [name, value] : filters.Entries()) {
    PdfObject filter = Resolve(value);
    if (const PdfDict* entries = filter.Dict()) {
      PdfDict own;
      for (const auto& [key, entry] : entries->Entries()) own.Set(key, Resolve(entry));
      filter = PdfObject::MakeDict(std::move(own));
    }
    resolved.Set(name, std::move(filter));
  }
  return PdfObject::MakeDict(std::move(resolved));
}

KitError PdfDocument::OpenSecurity() {
  const PdfDict* trailer = trailer_.Dict();
  const PdfObject* entry = trailer != nullptr ? trailer->Find("Encrypt") : nullptr;
  // A missing or null /Encrypt leaves security_ unset and the document is read as plain.
  if (entry == nullptr || entry->Is(PdfType::Null)) return KitError();
  // The number is kept so Load never decrypts this object: the encryption dictionary's own strings
  // are stored unencrypted. A direct /Encrypt dictionary leaves it unset.
  if (entry->Is(PdfType::Ref)) encryptNumber_ = entry->refNumber;
  const PdfObject encrypt = Resolve(*entry);
  if (failure_.failed()) return failure_;
  if (!encrypt.Is(PdfType::Dict)) return PDF_FAIL(PdfEncrypted);
  // Its entries resolved, with no decryption (security_ is not set yet); so
  // are the crypt filters of /CF and their own entries, which producers may
  // write as objects of their own too.
  PdfDict entries;
  for (const auto& [key, value] : encrypt.Dict()->Entries()) {
    PdfObject resolved = Resolve(value);
    if (key == "CF" && resolved.Dict() != nullptr)
      resolved = ResolvedCryptFilters(*resolved.Dict());
    entries.Set(key, std::move(resolved));
  }
  std::string firstId;
  // The first /ID string feeds the key derivation; it stays empty when /ID is absent, not an
  // array, or its first item is not a string.
  const PdfObject ids = Get(trailer, "ID");
  if (const PdfArray* list = ids.Array(); list != nullptr && !list->empty()) {
    const PdfObject first = Resolve(list->front());
    if (first.Is(PdfType::String)) firstId = first.text;
  }
  if (const KitError opened = PdfSecurity::Open(entries, firstId, security_); opened.failed()) {
    return opened;
  }
  // Objects and object streams loaded so far were read without decryption, so both caches are
  // dropped and reload decrypted on demand.
  cache_.clear();
  objectStreams_.clear();
  return KitError();
}

// Walks strings, arrays and dictionaries recursively with the key of this object's number and
// generation. It builds fresh arrays and dictionaries so the result shares no container with the
// object as parsed. Stream data is not touched here; DecodeStream decrypts it.
PdfObject PdfDocument::DecryptStrings(const PdfObject& object, std::uint32_t number,
                                      std::uint32_t generation) const {
  switch (object.type) {
    case PdfType::String: {
      PdfObject decrypted = object;
      decrypted.text = security_->DecryptString(object.text, number, generation);
      return decrypted;
    }
    case PdfType::Array: {
      PdfObject copy = object;
      copy.array = std::make_shared<PdfArray>();
      copy.array->reserve(object.array->size());
      for (const PdfObject& item : *object.array) {
        copy.array->push_back(DecryptStrings(item, number, generation));
      }
      return copy;
    }
    case PdfType::Dict:
    case PdfType::Stream: {
      PdfObject copy = object;
      copy.dict = std::make_shared<PdfDict>();
      for (const auto& [key, value] : object.dict->Entries()) {
        copy.dict->Set(key, DecryptStrings(value, number, generation));
      }
      return copy;
    }
    default: return object;
  }
}

bool PdfDocument::FindCatalog() {
  catalog_ = Get(trailer_.Dict(), "Root");
  // The trailer's /Root counts only when it resolves to a dictionary that has /Pages.
  if (catalog_.Dict() != nullptr && catalog_.Dict()->Find("Pages") != nullptr) return true;
  // The search by type below runs only on a scanned table, where every defined object has an
  // entry.
  if (!scannedFile_) return false;
  // No trailer names it: the first object typed as the catalog.
  std::vector<std::uint32_t> numbers;
  for (const auto& [number, entry] : xref_) numbers.push_back(number);
  // Sorted so the lowest-numbered catalog wins; the xref_ order alone does not fix which one is
  // found.
  std::sort(numbers.begin(), numbers.end());
  for (const std::uint32_t number : numbers) {
    PdfObject object = Load(number);
    if (const PdfDict* dict = object.Dict();
        dict != nullptr && object.Is(PdfType::Dict) && dict->Find("Type") != nullptr &&
        dict->Find("Type")->IsName("Catalog") && dict->Find("Pages") != nullptr) {
      catalog_ = object;
      return true;
    }
    if (failure_.failed()) return false;
  }
  return false;
}

// Reads sections depth-first from start. A failure in the newest section returns false so Open
// falls back to a scan, while a failure in an older one keeps what was read.
bool PdfDocument::ReadXrefChain(std::uint64_t start) {
  std::vector<std::uint64_t> pending{start};
  std::unordered_set<std::uint64_t> visited;
  bool first = true;
  while (!pending.empty()) {
    const std::uint64_t offset = pending.front();
    pending.erase(pending.begin());
    if (!visited.insert(offset).second) continue;  // a /Prev loop
    std::vector<std::uint64_t> next;
    if (!ReadXrefSection(offset, next)) {
      if (first) return false;
      break;  // an older section is damaged: keep what the newer ones said
    }
    first = false;
    if (failure_.failed()) return false;
    // Links go to the front, XRefStm before Prev. Because AddEntry keeps the first definition, a
    // hybrid file's stream entries win over the older table they update.
    pending.insert(pending.begin(), next.begin(), next.end());
  }
  return true;
}

// Folds one section's trailer into trailer_ and queues the offsets it links to.
void PdfDocument::TakeTrailer(const PdfObject& trailer, std::vector<std::uint64_t>& next) {
  const PdfDict* dict = trailer.Dict();
  if (dict == nullptr) return;
  // The first trailer taken starts an empty merged dictionary.
  if (trailer_.Dict() == nullptr) {
    trailer_ = PdfObject();
    trailer_.type = PdfType::Dict;
    trailer_.dict = std::make_shared<PdfDict>();
  }
  // The newest trailer's entries win: an older one only fills gaps.
  for (const auto& [key, value] : dict->Entries()) {
    // The links are left out so the merged trailer carries no single section's /Prev or /XRefStm.
    if (key == "Prev" || key == "XRefStm") continue;
    if (trailer_.dict->Find(key) == nullptr) trailer_.dict->Set(key, value);
  }
  const std::int64_t xrefStm = IntegerOf(dict->Find("XRefStm"), -1, 0, INT64_MAX);
  if (xrefStm >= 0) next.push_back(static_cast<std::uint64_t>(xrefStm));
  const std::int64_t prev = IntegerOf(dict->Find("Prev"), -1, 0, INT64_MAX);
  if (prev >= 0) next.push_back(static_cast<std::uint64_t>(prev));
}

// Sections arrive newest first, so the first definition of a number is kept. The ceiling counts
// distinct numbers and records a failure instead of growing past maxObjects.
void PdfDocument::AddEntry(std::uint32_t number, const XrefEntry& entry) {
  if (xref_.count(number) != 0) return;  // a newer section defined it
  if (xref_.size() >= limits_.maxObjects) {
    Fail(PDF_FAIL(PdfObjectCeiling));
    return;
  }
  xref_.emplace(number, entry);
}

// A section is either the "xref" keyword or an indirect object holding a cross-reference stream.
bool PdfDocument::ReadXrefSection(std::uint64_t offset, std::vector<std::uint64_t>& next) {
  if (offset >= bytes_.size()) return false;
  PdfParser parser(bytes_, static_cast<std::size_t>(offset));
  parser.SkipWhiteSpace();
  if (bytes_.substr(parser.Position(), 4) == "xref") {
    parser.SetPosition(parser.Position() + 4);
    return ReadClassicTable(parser, next);
  }
  PdfObject stream;
  PdfParser probe(bytes_, static_cast<std::size_t>(offset));
  PdfObject number;
  // The probe reads only the leading object number, which ParseIndirectAt then checks against the
  // header it parses.
  if (!probe.ParseObject(number, 1, false)) return false;
  const std::int64_t objectNumber = IntegerOf(&number, -1, 0, UINT32_MAX);
  if (objectNumber < 0) return false;
  if (!ParseIndirectAt(offset, static_cast<std::uint32_t>(objectNumber), stream)) return false;
  return ReadXrefStream(stream, next);
}

// Reads "first count" subsection headers, each followed by count rows of "offset generation n|f",
// until the "trailer" keyword. "0 6" covers objects 0 to 5.
bool PdfDocument::ReadClassicTable(PdfParser& parser, std::vector<std::uint64_t>& next) {
  for (;;) {
    PdfObject token;
    if (!parser.ParseObject(token, 1, false)) return false;
    if (token.IsKeyword("trailer")) break;
    const std::int64_t first = IntegerOf(&token, -1, 0, UINT32_MAX);
    PdfObject countToken;
    if (first < 0 || !parser.ParseObject(countToken, 1, false)) return false;
    const std::int64_t counted = IntegerOf(&countToken, -1, 0, INT64_MAX);
    if (counted < 0) return false;
    const auto firstNumber = static_cast<std::uint64_t>(first);
    const auto count = static_cast<std::uint64_t>(counted);
    // A count over the limit, or a range reaching past object number 2^32-1, fails the document,
    // for example first 4294967290 with count 10.
    if (count > limits_.maxObjects || firstNumber + count > 0xFFFFFFFFull) {
      Fail(PDF_FAIL(PdfObjectCeiling));
      return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      PdfObject fields[3];
      for (PdfObject& field : fields) {
        if (!parser.ParseObject(field, 1, false)) return false;
      }
      // The generation field is checked as a number but not stored; each in-use entry is recorded
      // with kind 1 and its byte offset.
      if (!fields[0].Is(PdfType::Number) || !fields[1].Is(PdfType::Number)) return false;
      if (fields[2].IsKeyword("n")) {
        AddEntry(
            static_cast<std::uint32_t>(firstNumber + i),
            XrefEntry{1, static_cast<std::uint64_t>(IntegerOf(&fields[0], 0, 0, INT64_MAX)), 0});
      } else if (fields[2].IsKeyword("f")) {
        // A free entry still hides an older definition of the number.
        AddEntry(static_cast<std::uint32_t>(firstNumber + i), XrefEntry{0, 0, 0});
      } else {
        // Any other keyword makes the section damaged.
        return false;
      }
      if (failure_.failed()) return false;
    }
  }
  PdfObject trailer;
  // A trailer nested too deeply records a depth failure rather than a plain damaged section.
  if (!parser.ParseObject(trailer, limits_.maxNesting) || trailer.Dict() == nullptr) {
    if (parser.depthExceeded()) Fail(PDF_FAIL(PdfDepth));
    return false;
  }
  TakeTrailer(trailer, next);
  return true;
}

// Decodes rows of W-sized big-endian fields for each (first, count) range of /Index into table
// entries, then merges the stream's dictionary as a trailer.
bool PdfDocument::ReadXrefStream(const PdfObject& stream, std::vector<std::uint64_t>& next) {
  const PdfDict* dict = stream.Dict();
  if (!stream.Is(PdfType::Stream) || dict == nullptr) return false;
  PdfObject w = Get(dict, "W");
  if (w.Array() == nullptr || w.Array()->size() < 3) return false;
  int width[3];
  for (int i = 0; i < 3; ++i) {
    // Each width is 0 to 8 bytes so that a field fits the 64-bit value the lambda builds.
    width[i] = static_cast<int>(IntegerOf(&(*w.Array())[i], -1, 0, 8));
    if (width[i] < 0) return false;
  }
  const std::int64_t size = IntegerOf(dict->Find("Size"), 0, 0, INT32_MAX);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  PdfObject index = Get(dict, "Index");
  if (const PdfArray* pairs = index.Array()) {
    for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
      const std::int64_t first = IntegerOf(&(*pairs)[i], -1, 0, INT32_MAX);
      const std::int64_t count = IntegerOf(&(*pairs)[i + 1], -1, 0, INT32_MAX);
      if (first < 0 || count < 0) return false;
      ranges.emplace_back(first, count);
    }
  } else {
    // Without /Index one range covers 0 to /Size-1, and a missing /Size gives an empty range.
    ranges.emplace_back(0, size);
  }
  std::string data;
  if (!DecodeStream(stream, data)) return false;
  // With W [1 2 1], each row is 4 bytes; the row 01 00 0F 00 reads as type 1, offset 15,
  // generation 0.
  const std::size_t rowWidth = static_cast<std::size_t>(width[0] + width[1] + width[2]);
  if (rowWidth == 0) return false;
  std::size_t pos = 0;
  auto field = [&data, &pos](int bytes, std::uint64_t fallback) {
    // A zero-width field takes its default: type 1, others 0.
    if (bytes == 0) return fallback;
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[pos++]);
    return value;
  };
  for (const auto& [first, count] : ranges) {
    if (count > limits_.maxObjects) {
      Fail(PDF_FAIL(PdfObjectCeiling));
      return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      // A short stream ends this range; every later range also stops at once because pos no longer
      // moves.
      if (pos + rowWidth > data.size()) break;
      const std::uint64_t type = field(width[0], 1);
      const std::uint64_t second = field(width[1], 0);
      const std::uint64_t third = field(width[2], 0);
      const std::uint64_t number = first + i;
      if (number > 0xFFFFFFFFull) break;
      if (type == 1) {
        AddEntry(static_cast<std::uint32_t>(number), XrefEntry{1, second, 0});
      } else if (type == 2) {
        // For type 2, the second field is the object-stream number and the third the index in it,
        // matching Load's use of offset and container.
        if (second > 0xFFFFFFFFull) continue;
        AddEntry(static_cast<std::uint32_t>(number),
                 XrefEntry{2, third, static_cast<std::uint32_t>(second)});
      } else if (type == 0) {
        AddEntry(static_cast<std::uint32_t>(number), XrefEntry{0, 0, 0});
      }
      // Rows of other types are skipped, leaving the number undefined here.
      if (failure_.failed()) return false;
    }
  }
  TakeTrailer(stream, next);
  return true;
}

// Finds every "N G obj" header in the file and records N's byte offset in scanned_. For "12 0
// obj", the entry for 12 points at the '1'.
void PdfDocument::ScanOffsets() {
  scannedFile_ = true;
  std::size_t at = 0;
  while ((at = bytes_.find("obj", at)) != std::string_view::npos) {
    const std::size_t objAt = at;
    at += 3;
    // Not "endobj", and followed by a delimiter.
    if (objAt > 0 && std::isalpha(static_cast<unsigned char>(bytes_[objAt - 1]))) continue;
    if (at < bytes_.size() && !PdfParser::IsWhiteSpace(bytes_[at]) &&
        !PdfParser::IsDelimiter(bytes_[at]))
      continue;
    // Backwards over " G " and "N".
    std::size_t p = objAt;
    auto skipSpace = [&] {
      while (p > 0 && PdfParser::IsWhiteSpace(static_cast<unsigned char>(bytes_[p - 1]))) --p;
    };
    auto digitsBefore = [&] {
      const std::size_t end = p;
      while (p > 0 && IsDigit(bytes_[p - 1]) && end - p < 10) --p;
      return end - p;
    };
    skipSpace();
    if (digitsBefore() == 0) continue;
    skipSpace();
    const std::size_t numberEnd = p;
    if (digitsBefore() == 0) continue;
    // The number must start the file or follow white space or a delimiter, so "x12 0 obj" is not
    // taken.
    if (p > 0 && !PdfParser::IsWhiteSpace(bytes_[p - 1]) && !PdfParser::IsDelimiter(bytes_[p - 1]))
      continue;
    const std::uint64_t number =
        std::strtoull(std::string(bytes_.substr(p, numberEnd - p)).c_str(), nullptr, 10);
    if (number > 0xFFFFFFFFull) continue;
    // New numbers past the limit fail the document; a repeated number only moves its offset.
    if (scanned_.size() >= limits_.maxObjects && scanned_.count(number) == 0) {
      Fail(PDF_FAIL(PdfObjectCeiling));
      return;
    }
    // Incremental updates append newer definitions, so the last one in the file is kept.
    scanned_[static_cast<std::uint32_t>(number)] = p;  // a later definition wins
  }
}

// Rebuilds xref_ and trailer_ from the scan: direct definitions first, then members of object
// streams, then the last trailer naming a /Root.
void PdfDocument::ScanFile() {
  ScanOffsets();
  if (failure_.failed()) return;
  PdfObject lastTrailerWithRoot;
  // Direct definitions take precedence; object-stream members are added below only for numbers
  // still free.
  for (const auto& [number, offset] : scanned_) xref_[number] = XrefEntry{1, offset, 0};
  // Members of object streams that no direct definition covers.
  std::vector<std::uint32_t> numbers;
  for (const auto& [number, offset] : scanned_) numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  for (const std::uint32_t number : numbers) {
    PdfObject object = Load(number);
    if (failure_.failed()) return;
    const PdfDict* dict = object.Dict();
    if (!object.Is(PdfType::Stream) || dict == nullptr || dict->Find("Type") == nullptr ||
        !dict->Find("Type")->IsName("ObjStm"))
      continue;
    // The probe is discarded; the call makes objectStreams_ parse the container's header so its
    // member list can be read.
    PdfObject probe = LoadFromObjectStream(number, 0, 0);
    (void)probe;
    auto found = objectStreams_.find(number);
    if (found == objectStreams_.end() || !found->second) continue;
    for (std::size_t i = 0; i < found->second->members.size(); ++i) {
      const std::uint32_t member = found->second->members[i].first;
      if (xref_.count(member) == 0) xref_[member] = XrefEntry{2, i, number};
    }
  }
  // Trailers: the last one naming a catalog.
  std::size_t t = 0;
  // Every "trailer" keyword is tried, and the last one that parses with /Root wins, matching the
  // order of incremental updates.
  while ((t = bytes_.find("trailer", t)) != std::string_view::npos) {
    PdfParser parser(bytes_, t + 7);
    t += 7;
    PdfObject trailer;
    if (parser.ParseObject(trailer, limits_.maxNesting) && trailer.Dict() != nullptr &&
        trailer.Dict()->Find("Root") != nullptr)
      lastTrailerWithRoot = trailer;
  }
  // The chain's merged trailer is dropped so the scanned one replaces it entirely.
  trailer_ = PdfObject();
  // Cross-reference streams also carry the trailer's entries.
  if (lastTrailerWithRoot.Dict() == nullptr) {
    // Without a classic trailer, a cross-reference stream carrying /Root stands in; the
    // highest-numbered one wins.
    for (const std::uint32_t number : numbers) {
      PdfObject object = Load(number);
      const PdfDict* dict = object.Dict();
      if (object.Is(PdfType::Stream) && dict != nullptr && dict->Find("Type") != nullptr &&
          dict->Find("Type")->IsName("XRef") && dict->Find("Root") != nullptr)
        lastTrailerWithRoot = object;
    }
  }
  if (lastTrailerWithRoot.Dict() != nullptr) {
    std::vector<std::uint64_t> ignored;
    TakeTrailer(lastTrailerWithRoot, ignored);
  }
}

// Parses "N G obj" at offset, then the object body. It fails when N differs from number, so a
// wrong table offset is detected rather than yielding another object.
bool PdfDocument::ParseIndirectAt(std::uint64_t offset, std::uint32_t number, PdfObject& out,
                                  std::uint32_t* generation) {
  if (offset >= bytes_.size()) return false;
  PdfParser parser(bytes_, static_cast<std::size_t>(offset));
  PdfObject n, g, keyword;
  if (!parser.ParseObject(n, 1, false) || !n.integer || n.number != number) return false;
  if (!parser.ParseObject(g, 1, false) || !g.integer) return false;
  if (generation != nullptr) *generation = static_cast<std::uint32_t>(IntegerOf(&g, 0, 0, 65535));
  if (!parser.ParseObject(keyword, 1, false) || !keyword.IsKeyword("obj")) return false;
  // A header that matches but a body that does not parse still returns true with a null object, so
  // Load does not search elsewhere.
  if (!parser.ParseObject(out, limits_.maxNesting)) {
    if (parser.depthExceeded()) Fail(PDF_FAIL(PdfDepth));
    out = PdfObject();
    return true;
  }
  if (out.Is(PdfType::Dict)) {
    const std::size_t afterDict = parser.Position();
    PdfObject next;
    if (parser.ParseObject(next, 1, false) && next.IsKeyword("stream")) {
      // Stream data starts after the "stream" keyword and one end-of-line, which may be CR LF, LF
      // or a lone CR.
      std::size_t start = parser.Position();
      if (start < bytes_.size() && bytes_[start] == '\r') ++start;
      if (start < bytes_.size() && bytes_[start] == '\n') ++start;
      out.type = PdfType::Stream;
      out.streamStart = start;
    } else {
      // A dictionary not followed by "stream" leaves the parser just after it.
      parser.SetPosition(afterDict);
    }
  }
  return true;
}

PdfObject PdfDocument::Resolve(const PdfObject& object) {
  if (!object.Is(PdfType::Ref)) return object;
  return Load(object.refNumber);
}

PdfObject PdfDocument::Get(const PdfDict* dict, std::string_view key) {
  if (dict == nullptr) return PdfObject();
  const PdfObject* value = dict->Find(key);
  return value == nullptr ? PdfObject() : Resolve(*value);
}

// Missing numbers and free entries yield a null object, which is cached like any other result.
PdfObject PdfDocument::Load(std::uint32_t number) {
  if (failure_.failed()) return PdfObject();
  if (auto cached = cache_.find(number); cached != cache_.end()) return cached->second;
  // A number already being loaded means a reference cycle, which resolves to null at the inner
  // reference.
  if (!loading_.insert(number).second) return PdfObject();  // a reference cycle
  PdfObject result;
  auto entry = xref_.find(number);
  if (entry != xref_.end() && entry->second.kind == 1) {
    std::uint32_t generation = 0;
    if (!ParseIndirectAt(entry->second.offset, number, result, &generation)) {
      // The table's offset is wrong: look for the object where it really is.
      if (!scannedFile_) ScanOffsets();
      auto found = scanned_.find(number);
      if (found == scanned_.end() || !ParseIndirectAt(found->second, number, result, &generation))
        result = PdfObject();
    }
    // streamOwners_ records the number and generation that DecodeStream needs to decrypt this
    // stream's bytes.
    if (security_ != nullptr && number != encryptNumber_ && !IsXrefStream(result)) {
      result = DecryptStrings(result, number, generation);
      if (result.Is(PdfType::Stream)) streamOwners_[result.streamStart] = {number, generation};
    }
  } else if (entry != xref_.end() && entry->second.kind == 2) {
    // Members of object streams get no string decryption: their container stream was decrypted as
    // a whole when decoded.
    result = LoadFromObjectStream(entry->second.container, entry->second.offset, number);
  }
  loading_.erase(number);
  // After a failure nothing more is cached, and the cache stops growing at maxObjects entries,
  // beyond which objects are reloaded on each use.
  if (failure_.Ok() && cache_.size() < limits_.maxObjects) cache_.emplace(number, result);
  return result;
}

// Decodes and indexes a container once, then returns the member named by number, using index as a
// hint.
PdfObject PdfDocument::LoadFromObjectStream(std::uint32_t container, std::uint64_t index,
                                            std::uint32_t number) {
  auto found = objectStreams_.find(container);
  if (found == objectStreams_.end()) {
    std::unique_ptr<ObjectStream> parsed;
    PdfObject stream = Load(container);
    const PdfDict* dict = stream.Dict();
    std::string data;
    if (stream.Is(PdfType::Stream) && dict != nullptr && DecodeStream(stream, data)) {
      parsed = std::make_unique<ObjectStream>();
      // The header holds N pairs of (member number, offset); N is capped at maxObjects, and member
      // offsets count from /First.
      const std::int64_t count = IntegerOf(dict->Find("N"), 0, 0, limits_.maxObjects);
      const std::int64_t first = IntegerOf(dict->Find("First"), -1, 0, INT32_MAX);
      PdfParser header(data, 0);
      for (std::int64_t i = 0; i < count; ++i) {
        PdfObject n, off;
        if (!header.ParseObject(n, 1, false) || !header.ParseObject(off, 1, false)) break;
        const std::int64_t memberNumber = IntegerOf(&n, -1, 0, UINT32_MAX);
        const std::int64_t memberOffset = IntegerOf(&off, -1, 0, INT32_MAX);
        if (memberNumber < 0 || memberOffset < 0 || first < 0) break;
        parsed->members.emplace_back(static_cast<std::uint32_t>(memberNumber),
                                     static_cast<std::size_t>(first + memberOffset));
      }
      parsed->data = std::move(data);
    }
    // A container that failed to decode is stored as nullptr, so later lookups return null without
    // decoding again.
    found = objectStreams_.emplace(container, std::move(parsed)).first;
  }
  const ObjectStream* objects = found->second.get();
  if (objects == nullptr) return PdfObject();
  // The index from the cross-reference, checked against the number; a
  // mismatch (a damaged index) falls back to a search by number.
  std::size_t offset = std::string::npos;
  if (index < objects->members.size() && objects->members[index].first == number) {
    offset = objects->members[index].second;
  } else {
    // When the hint fails, the last member with that number wins.
    for (const auto& [member, memberOffset] : objects->members) {
      if (member == number) offset = memberOffset;
    }
  }
  if (offset == std::string::npos || offset >= objects->data.size()) return PdfObject();
  PdfParser parser(objects->data, offset);
  PdfObject result;
  if (!parser.ParseObject(result, limits_.maxNesting)) {
    if (parser.depthExceeded()) Fail(PDF_FAIL(PdfDepth));
    return PdfObject();
  }
  // The member's data lives in the object stream, which the cache keeps.
  return result;
}

// Returns the encoded bytes of a stream from the file.
std::string_view PdfDocument::RawStreamBytes(const PdfObject& stream) {
  const std::uint64_t start = stream.streamStart;
  if (start > bytes_.size()) return {};
  const std::string_view rest = bytes_.substr(static_cast<std::size_t>(start));
  PdfObject lengthObject = Get(stream.Dict(), "Length");
  const std::int64_t length = IntegerOf(&lengthObject, -1, 0, INT64_MAX);
  // /Length is trusted only when "endstream" follows it after white space: with data of 100 bytes
  // then CR LF and "endstream", a /Length of 100 is used and one of 90 is not.
  if (length >= 0 && static_cast<std::uint64_t>(length) <= rest.size()) {
    PdfParser after(rest, static_cast<std::size_t>(length));
    after.SkipWhiteSpace();
    if (rest.substr(after.Position(), 9) == "endstream") {
      return rest.substr(0, static_cast<std::size_t>(length));
    }
  }
  // The length is missing or wrong: the data runs to "endstream".
  std::size_t end = rest.find("endstream");
  if (end == std::string_view::npos) end = rest.size();
  std::size_t trimmed = end;
  // The end-of-line before "endstream" belongs to the syntax, not the data, so one LF, one CR, or
  // CR LF is trimmed.
  if (trimmed > 0 && rest[trimmed - 1] == '\n') --trimmed;
  if (trimmed > 0 && rest[trimmed - 1] == '\r') --trimmed;
  return rest.substr(0, trimmed);
}

// Adds to the bytes decoded across the whole document. Once the total passes maxDocumentBytes, it
// records a failure and every later Load and DecodeStream stops.
bool PdfDocument::Charge(std::uint64_t bytes) {
  decodedBytes_ += bytes;
  if (decodedBytes_ > limits_.maxDocumentBytes) {
    Fail(PDF_FAIL(PdfStreamCeiling));
    return false;
  }
  return true;
}

bool PdfDocument::DecodeStream(const PdfObject& stream, std::string& out) {
  out.clear();
  if (failure_.failed() || !stream.Is(PdfType::Stream) || stream.Dict() == nullptr) return false;
  const PdfDict* dict = stream.Dict();
  std::string data(RawStreamBytes(stream));
  PdfObject filters = Get(dict, "Filter");
  // /F and /DP are the abbreviated keys for /Filter and /DecodeParms.
  if (filters.Is(PdfType::Null)) filters = Get(dict, "F");
  PdfObject parms = Get(dict, "DecodeParms");
  if (parms.Is(PdfType::Null)) parms = Get(dict, "DP");
  std::vector<PdfObject> chain;
  std::vector<PdfObject> chainParms;
  if (filters.Is(PdfType::Name)) {
    chain.push_back(filters);
    // With a single filter, a parameter array contributes its first element; with a filter array,
    // parameters pair with filters by position, and missing ones are null.
    chainParms.push_back(
        parms.Array() ? (parms.Array()->empty() ? PdfObject() : Resolve(parms.Array()->front()))
                      : parms);
  } else if (const PdfArray* list = filters.Array()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      chain.push_back(Resolve((*list)[i]));
      const PdfArray* parmList = parms.Array();
      chainParms.push_back(parmList && i < parmList->size() ? Resolve((*parmList)[i])
                                                            : PdfObject());
    }
  }
  // Only streams that Load recorded in streamOwners_ are decrypted, and a /Metadata stream only
  // when the handler encrypts metadata.
  if (const auto owner = streamOwners_.find(stream.streamStart);
      security_ != nullptr && owner != streamOwners_.end() &&
      (security_->encryptsMetadata() || !HasType(stream, "Metadata"))) {
    // A stream's own crypt filter comes first in its chain, its name in its
    // parameters (the identity filter when none is named).
    std::string ownFilter;
    if (!chain.empty() && chain.front().IsName("Crypt")) {
      const PdfDict* p = chainParms.front().Dict();
      const PdfObject name = p != nullptr ? Get(p, "Name") : PdfObject();
      ownFilter = name.Is(PdfType::Name) ? name.text : "Identity";
    }
    data = security_->DecryptStream(data, owner->second.first, owner->second.second, ownFilter);
  }
  // Each filter's output is capped at maxStreamBytes, clamped to what size_t can hold.
  const std::size_t ceiling =
      static_cast<std::size_t>(std::min<std::uint64_t>(limits_.maxStreamBytes, SIZE_MAX));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!chain[i].Is(PdfType::Name)) return false;
    const std::string& name = chain[i].text;
    std::string decoded;
    DecodeStatus status = DecodeStatus::Ok;
    const PdfDict* p = chainParms[i].Dict();
    if (name == "FlateDecode" || name == "Fl") {
      status = FlateDecode(data, ceiling, decoded);
    } else if (name == "LZWDecode" || name == "LZW") {
      // /EarlyChange defaults to 1 and is held to 0 or 1.
      const std::int64_t early = IntegerOf(p ? p->Find("EarlyChange") : nullptr, 1, 0, 1);
      status = LzwDecode(data, early != 0, ceiling, decoded);
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
      status = AsciiHexDecode(data, ceiling, decoded);
    } else if (name == "ASCII85Decode" || name == "A85") {
      status = Ascii85Decode(data, ceiling, decoded);
    } else if (name == "RunLengthDecode" || name == "RL") {
      status = RunLengthDecode(data, ceiling, decoded);
    } else if (name == "Crypt") {
      decoded = std::move(data);  // decrypted above, before the chain
    } else {
      return false;  // image codecs carry no text
    }
    if (status == DecodeStatus::Ceiling) {
      Fail(PDF_FAIL(PdfStreamCeiling));
      return false;
    }
    // Predictors apply only after Flate or LZW, and only when parameters are present; a predictor
    // of 1 or below means none.
    if ((name == "FlateDecode" || name == "Fl" || name == "LZWDecode" || name == "LZW") && p) {
      const int predictor = static_cast<int>(IntegerOf(p->Find("Predictor"), 1, 0, 255));
      if (predictor > 1) {
        UndoPredictor(predictor, static_cast<int>(IntegerOf(p->Find("Colors"), 1, 1, 32)),
                      static_cast<int>(IntegerOf(p->Find("BitsPerComponent"), 8, 1, 16)),
                      static_cast<int>(IntegerOf(p->Find("Columns"), 1, 1, 1 << 20)), decoded);
      }
    }
    // Every stage's output is charged, so a chain of several filters counts each intermediate
    // result.
    if (!Charge(decoded.size())) return false;
    data = std::move(decoded);
  }
  out = std::move(data);
  return true;
}

}  // namespace quorvan::kits::pdf
