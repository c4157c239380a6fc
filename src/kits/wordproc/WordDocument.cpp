/*
 * Recognises a document by its leading bytes and sends it to the matching reader, which writes
 * into a TextSink capped at maxTextBytes. Each load path calls Clear first and ends in Finish,
 * which stores the result as lastError_ and drops the text when the load failed. Format detection
 * checks RTF, then a compound file, then ZIP; inside a ZIP, the members decide between DOCX and
 * ODT.
 */
#include "kits/wordproc/WordDocument.h"

#include "kits/common/CompoundFile.h"
#include "kits/common/TextSink.h"
#include "kits/common/ZipReader.h"
#include "kits/wordproc/DocReader.h"
#include "kits/wordproc/DocxReader.h"
#include "kits/wordproc/OdtReader.h"
#include "kits/wordproc/RtfReader.h"

namespace quorvan::kits {

void WordDocument::Clear() {
  format_ = WordFormat::None;
  text_.clear();
  // shrink_to_fit gives back the memory of a large earlier text, not just its length.
  text_.shrink_to_fit();
  lastError_ = KitError();
}

KitError WordDocument::Finish(KitError error) {
  if (error.failed()) {
    text_.clear();
    text_.shrink_to_fit();
  }
  lastError_ = error;
  return error;
}

KitError WordDocument::LoadFile(const std::string& path) {
  Clear();
  FileByteSource file(path);
  if (!file.isOpen()) return Finish(QUORVAN_KIT_FAIL(FileOpen).InModule(KitModule::Input));
  return Load(file);
}

KitError WordDocument::Load(ByteSource& source) {
  Clear();
  std::string bytes;
  // The read is capped at maxFileBytes. The bytes live only in this call, so LoadBytes must not
  // keep the view it is given.
  if (KitError e = ReadAll(source, limits_.maxFileBytes, bytes); e.failed()) return Finish(e);
  return LoadBytes(Bytes(bytes.data(), bytes.size()));
}

KitError WordDocument::LoadBytes(Bytes document) {
  Clear();
  TextSink sink(limits_.maxTextBytes);
  KitError error;
  if (document.Size() == 0) {
    error = QUORVAN_KIT_FAIL(EmptyDocument).InModule(KitModule::Input);
  } else if (RtfReader::LooksLikeRtf(document)) {
    format_ = WordFormat::Rtf;
    error = RtfReader::Read(document, limits_, sink);
  } else if (CompoundFile::LooksLikeCompoundFile(document)) {
    format_ = WordFormat::Doc;
    error = DocReader::Read(document, limits_, sink);
  } else if (ZipReader::LooksLikeZip(document)) {
    ZipReader zip(document, limits_.maxMemberBytes);
    if (KitError opened = zip.Open(); opened.failed()) {
      // A ZIP that will not open is reported under Input, because format_ is still None at that
      // point.
      error = opened.InModule(KitModule::Input);  // the container fails before its format is known
    } else if (DocxReader::IsDocx(zip)) {
      format_ = WordFormat::Docx;
      error = DocxReader::Read(zip, limits_, sink);
    } else if (OdtReader::IsOdt(zip)) {
      format_ = WordFormat::Odt;
      error = OdtReader::Read(zip, limits_, sink);
    } else {
      error = QUORVAN_KIT_FAIL(UnknownFormat).InModule(KitModule::Input);
    }
  } else {
    error = QUORVAN_KIT_FAIL(UnknownFormat).InModule(KitModule::Input);
  }
  // An overflow becomes TextCeiling only when the reader itself succeeded. kModules follows the
  // order of WordFormat, so an ODT overflow (format 3) is tagged KitModule::Odt.
  if (!error.failed() && sink.Overflowed()) {
    static constexpr KitModule kModules[] = {KitModule::Input, KitModule::Rtf, KitModule::Docx,
                                             KitModule::Odt, KitModule::Doc};
    error = QUORVAN_KIT_FAIL(TextCeiling).InModule(kModules[static_cast<int>(format_)]);
  }
  // The text is taken even after an error; Finish then empties it, so any failure, including
  // TextCeiling, leaves no text.
  text_ = sink.Take();
  return Finish(error);
}

}  // namespace quorvan::kits
