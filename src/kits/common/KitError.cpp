/*
 * Turns a KitError into a sentence for the user. Each KitStep maps to a reason clause and each
 * document KitModule to a format name, and DescribeKitError joins them as "format: reason". The
 * reasons are lower-case clauses about the document, so they read well after that prefix and also
 * alone.
 */
#include "kits/common/KitError.h"

#include <cstdio>

namespace quorvan::kits {

namespace {

// Every step's reason; a switch without a default, so that a step added to
// KitStep without its reason draws the compiler's warning.
const char* KnownStepReason(KitStep step) {
  switch (step) {
    case KitStep::None: return "no fault";
    case KitStep::FileOpen: return "the file cannot be opened";
    case KitStep::FileRead: return "the file cannot be read";
    case KitStep::FileTooLarge: return "the file is larger than the reader takes";
    case KitStep::UnknownFormat:
      return "the content is not a format the reader knows, or its start is damaged";
    case KitStep::EmptyDocument: return "the file is empty";
    case KitStep::ZipEndRecord: return "the ZIP archive is cut short or its end is damaged";
    case KitStep::ZipCentralDirectory: return "the ZIP archive's table of contents is damaged";
    case KitStep::ZipLocalHeader: return "a member of the ZIP archive has a damaged header";
    case KitStep::ZipInflate:
      return "a member of the ZIP archive is damaged and cannot be unpacked";
    case KitStep::ZipCeiling:
      // A ceiling reason names the pattern it matches, a member that unpacks to far more than the
      // reader takes, rather than calling the member damaged.
      return "a member of the ZIP archive unpacks to more than the reader takes, like a ZIP bomb";
    case KitStep::ZipUnsupported:
      return "the ZIP archive is encrypted, spanned, ZIP64 or compressed in a way the reader does "
             "not know";
    case KitStep::ZipChecksum: return "a member of the ZIP archive fails its checksum";
    case KitStep::ZipMemberMissing: return "a part the document needs is missing";
    // The XML reasons begin with "its XML" so that they read after a prefix such as "DOCX: ".
    case KitStep::XmlSyntax: return "its XML is malformed";
    case KitStep::XmlDepth: return "its XML nests deeper than the reader takes";
    case KitStep::XmlReference:
      return "its XML names an unknown entity or a character that does not exist";
    case KitStep::XmlDoctype: return "its XML carries a document type declaration";
    case KitStep::XmlEncoding: return "its XML is in a character encoding the reader does not know";
    case KitStep::XmlTruncated: return "its XML ends before the document does";
    case KitStep::RtfHeader: return "the RTF header is damaged";
    case KitStep::RtfDepth: return "its groups nest deeper than the reader takes";
    case KitStep::RtfSyntax: return "the RTF is malformed";
    case KitStep::CfbHeader: return "the compound file header is damaged";
    case KitStep::CfbFat: return "the compound file's sector table is damaged";
    case KitStep::CfbDirectory: return "the compound file's directory is damaged";
    case KitStep::CfbChain: return "a stream's sectors are cut short or damaged";
    case KitStep::CfbMiniStream: return "the compound file's small-stream area is damaged";
    case KitStep::CfbStreamMissing: return "a stream the document needs is missing";
    case KitStep::DocFib: return "the document's file information block is damaged";
    case KitStep::DocEncrypted: return "the document is encrypted";
    case KitStep::DocPieceTable: return "the table of the document's text pieces is damaged";
    case KitStep::DocText: return "the document's text lies past the end of the file";
    case KitStep::DocVersion: return "the document is older than Word 97";
    // TextCeiling, like the other ceiling steps, reports a limit of the reader rather than damage
    // in the document.
    case KitStep::TextCeiling: return "its text is longer than the reader takes";
    case KitStep::DocxParts: return "the main document part is missing";
    case KitStep::OdtParts: return "the content part is missing";
    case KitStep::SheetParts: return "a part or sheet the workbook names is missing";
    case KitStep::SheetSharedString: return "a cell names a shared string that does not exist";
    case KitStep::SheetCellCeiling: return "the workbook has more cells than the reader takes";
    case KitStep::SheetReference: return "a cell reference is malformed or outside the sheet";
    case KitStep::XlsRecord: return "a record of the workbook is cut short or damaged";
    case KitStep::XlsVersion:
      return "the workbook is in an older binary format than the reader takes";
    case KitStep::XlsEncrypted: return "the workbook is encrypted";
    case KitStep::XlsSheet: return "a sheet the workbook lists is missing from it";
    case KitStep::XlsRecordCeiling: return "the workbook has more records than the reader takes";
    case KitStep::PdfStructure:
      return "its cross-reference, trailer or catalog is missing or damaged beyond repair";
    case KitStep::PdfEncrypted:
      return "it is protected by a password, or encrypted in a way the reader does not know";
    case KitStep::PdfObjectCeiling: return "it has more objects than the reader takes";
    case KitStep::PdfDepth: return "its objects nest deeper than the reader takes";
    case KitStep::PdfStreamCeiling:
      return "its streams unpack to more bytes than the reader takes, like a ZIP bomb";
    case KitStep::PdfWorkCeiling:
      return "its pages hold more drawing operations than the reader works through";
    case KitStep::PdfPages: return "its page tree is missing or holds no page";
    case KitStep::PdfPassword: return "it is protected by a password";
    case KitStep::EpubContainer:
      return "its container file is missing or names no package document";
    case KitStep::EpubPackage:
      return "its package document is missing or lists no content in reading order";
    case KitStep::EpubEncrypted: return "its content is encrypted (copy protection)";
    case KitStep::EpubCeiling:
      return "it has more parts or unpacks to more text than the reader takes";
  }
  // Control reaches this only for a value outside the enumerators, since every case returns.
  // KitStepReason then builds a reason from the raw number.
  return nullptr;
}

}  // namespace

// A step with no known reason still yields a sentence, so the reason returned is never empty.
std::string KitStepReason(KitStep step) {
  if (const char* reason = KnownStepReason(step)) return reason;
  // The 40 bytes hold the fixed text and a short hex number: step 0x5a gives "an unknown fault
  // (group 0x5a)".
  char unknown[40];
  std::snprintf(unknown, sizeof unknown, "an unknown fault (group 0x%02x)",
                static_cast<unsigned>(step));
  return unknown;
}

const char* KitFormatName(KitModule module) {
  // Only document formats have names. None and Input fall through to the empty string, so a failed
  // read of the input is described by its reason alone, such as "the file cannot be read".
  switch (module) {
    case KitModule::Rtf: return "RTF";
    case KitModule::Docx: return "DOCX";
    case KitModule::Odt: return "ODT";
    case KitModule::Doc: return "Word 97-2003 document";
    case KitModule::Xlsx: return "XLSX";
    case KitModule::Ods: return "ODS";
    case KitModule::Xls: return "Excel 97-2003 workbook";
    case KitModule::Pdf: return "PDF";
    case KitModule::Epub: return "EPUB";
    case KitModule::None:
    case KitModule::Input: break;
  }
  return "";
}

std::string DescribeKitError(KitError error) {
  if (error.Ok()) return "";
  // Module() is a raw number cast back to KitModule. An error from module Pdf at step PdfPassword
  // reads "PDF: it is protected by a password".
  const std::string format = KitFormatName(static_cast<KitModule>(error.Module()));
  const std::string reason = KitStepReason(error.Step());
  // An empty format name, as for Input, leaves the reason without a prefix.
  return format.empty() ? reason : format + ": " + reason;
}

}  // namespace quorvan::kits
