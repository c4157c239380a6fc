#pragma once
// The word-processor kit's entry point: loads one document (RTF, DOCX, ODT
// or Word 97-2003 .doc, recognised by its content, never by its name) and
// holds its text as Windows-1252 bytes ended by a NUL, paragraphs separated
// by CR LF, each character the code page lacks replaced by '?'.
//
// A filter drives it as load, then save-as-text, then last error: Load*
// returns the KitError whose Code() is the 32-bit last-error word (module =
// format, group = step, location = where); on success Text()/CText() hold
// the text until the next load or Clear(). A failed load leaves no text.
// Every reader keeps to the WordLimits ceilings, so no input reads out of
// range, loops, nests or allocates without bound.
//
// One object per document stream; not shared between threads (separate
// objects on separate threads are independent).

#include <string>

#include "kits/common/ByteSource.h"
#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"
#include "kits/wordproc/WordLimits.h"

namespace quorvan::kits {

enum class WordFormat { None, Rtf, Docx, Odt, Doc };

class WordDocument {
 public:
  explicit WordDocument(WordLimits limits = {}) : limits_(limits) {}

  // The whole source (e.g. the file the caller opened), then LoadBytes.
  KitError Load(ByteSource& source);
  // The file at path; KitStep::FileOpen when it cannot be opened.
  KitError LoadFile(const std::string& path);
  // A document held in memory.
  KitError LoadBytes(Bytes document);

  // The format recognised by the last load (None before, or when unknown).
  WordFormat Format() const { return format_; }
  // The text of the last successful load; empty otherwise.
  const std::string& Text() const { return text_; }
  const char* CText() const { return text_.c_str(); }
  // The result of the last load.
  KitError LastError() const { return lastError_; }

  void Clear();

 private:
  KitError Finish(KitError error);

  WordLimits limits_;
  WordFormat format_ = WordFormat::None;
  std::string text_;
  KitError lastError_;
};

}  // namespace quorvan::kits
