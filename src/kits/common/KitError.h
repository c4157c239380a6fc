#pragma once
// The error a document kit reports when it cannot read a document: which
// format was being read (module), which step of reading it failed (group) and
// where in that step (location: the source line of the failed check, for the
// developer who reads a log line). It packs into the 32-bit last-error word
// that the word-processor filter splits: bits 16..23 module, bits 24..31
// group, bits 0..15 location. The word 0 means "no error". Plain value type;
// any thread.

#include <cstdint>
#include <string>

namespace quorvan::kits {

// What was being read. Values are part of the logged error word: never renumber.
enum class KitModule : std::uint8_t {
  None = 0,
  Input = 1,  // reading the document's bytes, recognising the format
  Rtf = 2,
  Docx = 3,
  Odt = 4,
  Doc = 5,   // Word 97-2003 binary document
  Xlsx = 6,  // Office Open XML workbook
  Ods = 7,   // OpenDocument spreadsheet
  Xls = 8,   // legacy binary workbook (BIFF5, BIFF8)
  Pdf = 9,
  Epub = 10,
};

// The step that failed. Ranges per part of the kit; values are part of the
// logged error word: never renumber.
enum class KitStep : std::uint8_t {
  None = 0x00,
  FileOpen = 0x01,
  FileRead = 0x02,
  FileTooLarge = 0x03,
  UnknownFormat = 0x04,
  EmptyDocument = 0x05,  // the document has no bytes at all
  ZipEndRecord = 0x10,
  ZipCentralDirectory = 0x11,
  ZipLocalHeader = 0x12,
  ZipInflate = 0x13,
  ZipCeiling = 0x14,
  ZipUnsupported = 0x15,  // ZIP64, spanned archives, encryption, other methods
  ZipChecksum = 0x16,
  ZipMemberMissing = 0x17,
  XmlSyntax = 0x20,
  XmlDepth = 0x21,
  XmlReference = 0x22,  // an unknown entity or a bad character reference
  XmlDoctype = 0x23,
  XmlEncoding = 0x24,
  XmlTruncated = 0x25,
  RtfHeader = 0x30,
  RtfDepth = 0x31,
  RtfSyntax = 0x32,
  CfbHeader = 0x40,
  CfbFat = 0x41,
  CfbDirectory = 0x42,
  CfbChain = 0x43,
  CfbMiniStream = 0x44,
  CfbStreamMissing = 0x45,
  DocFib = 0x50,
  DocEncrypted = 0x51,
  DocPieceTable = 0x52,
  DocText = 0x53,
  DocVersion = 0x54,
  TextCeiling = 0x60,  // the extracted text would pass its ceiling
  DocxParts = 0x70,
  OdtParts = 0x80,
  SheetParts = 0x90,         // a workbook part or relationship the workbook names is missing
  SheetSharedString = 0x91,  // a cell names a shared string that does not exist
  SheetCellCeiling = 0x92,   // more cells than the kit holds for one workbook
  SheetReference = 0x93,     // a cell reference that is not A1-style or lies outside the grid
  XlsRecord = 0xA0,          // a record is cut short or its fields do not fit it
  XlsVersion = 0xA1,         // the workbook stream is not BIFF5 or BIFF8
  XlsEncrypted = 0xA2,       // the workbook is encrypted
  XlsSheet = 0xA3,           // a sheet's place in the stream holds no sheet
  XlsRecordCeiling = 0xA4,   // more records than the kit reads for one workbook
  PdfStructure = 0xB0,       // no cross-reference, trailer or catalog, even by a scan of the file
  PdfEncrypted = 0xB1,       // a password is needed, or an encryption the reader does not know
  PdfObjectCeiling = 0xB2,   // more objects than the reader takes for one document
  PdfDepth = 0xB3,           // arrays and dictionaries nest deeper than the reader takes
  PdfStreamCeiling = 0xB4,   // streams decode to more bytes than the reader takes
  PdfWorkCeiling = 0xB5,     // more content operators than the reader interprets per document
  PdfPages = 0xB6,           // the page tree is missing or holds no page
  PdfPassword = 0xB7,        // encrypted with a user password that is not empty
  EpubContainer = 0xC0,      // no container.xml, or it names no package document
  EpubPackage = 0xC1,        // the package document is missing or has no manifest and spine
  EpubEncrypted = 0xC2,      // content documents are encrypted (DRM)
  EpubCeiling = 0xC3,        // more members, spine items or content bytes than the kit reads
};

// Returned by every step of the kits: [[nodiscard]] makes a dropped failure a
// compiler warning.
class [[nodiscard]] KitError {
 public:
  constexpr KitError() = default;
  constexpr KitError(KitModule module, KitStep step, std::uint16_t location)
      : module_(static_cast<std::uint8_t>(module)),
        group_(static_cast<std::uint8_t>(step)),
        location_(location) {}

  // A failure of a part that does not know the document format (the ZIP or
  // XML reader); the format reader names the module with InModule.
  static constexpr KitError At(KitStep step, unsigned line) {
    return KitError(KitModule::None, step, static_cast<std::uint16_t>(line));
  }
  static constexpr KitError FromCode(std::uint32_t code) {
    KitError e;
    e.module_ = static_cast<std::uint8_t>(code >> 16);
    e.group_ = static_cast<std::uint8_t>(code >> 24);
    e.location_ = static_cast<std::uint16_t>(code);
    return e;
  }

  constexpr bool Ok() const { return group_ == 0 && module_ == 0 && location_ == 0; }
  constexpr bool failed() const { return !Ok(); }

  constexpr std::uint32_t Code() const {
    return (static_cast<std::uint32_t>(group_) << 24) |
           (static_cast<std::uint32_t>(module_) << 16) | location_;
  }
  constexpr unsigned Module() const { return module_; }
  constexpr unsigned Group() const { return group_; }
  constexpr unsigned Location() const { return location_; }
  constexpr KitStep Step() const { return static_cast<KitStep>(group_); }

  // The same failure attributed to a format, unless a module is named already.
  constexpr KitError InModule(KitModule module) const {
    KitError e = *this;
    if (!e.Ok() && e.module_ == 0) e.module_ = static_cast<std::uint8_t>(module);
    return e;
  }

  friend constexpr bool operator==(const KitError&, const KitError&) = default;

 private:
  std::uint8_t module_ = 0;
  std::uint8_t group_ = 0;
  std::uint16_t location_ = 0;
};

// What went wrong, in a few English words for the user who reads why a
// document was not read: "the ZIP archive is cut short or its end is
// damaged". One table covers every step; a step it does not know reads as
// "an unknown fault (group 0xNN)".
std::string KitStepReason(KitStep step);
// The format a module reads ("DOCX", "Word 97-2003 document"); empty for
// Input and None, which name no format.
const char* KitFormatName(KitModule module);
// The reason with its format, when the error names one: "DOCX: the XML ends
// before the document does"; "" for no error.
std::string DescribeKitError(KitError error);

// The failure at this line of a step.
#define QUORVAN_KIT_FAIL(step) \
  ::quorvan::kits::KitError::At(::quorvan::kits::KitStep::step, __LINE__)

}  // namespace quorvan::kits
