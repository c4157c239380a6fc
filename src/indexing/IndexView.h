#pragma once
// What an index run shows while it works. On Windows this is the Index
// Generator dialog; the command-line tool has a console view; tests record.

#include <cstdint>
#include <string>

namespace quorvan {

class IndexView {
 public:
  virtual ~IndexView() = default;
  // Item 202: the number of documents found so far.
  virtual void ShowFilesFound(std::int32_t count) = 0;
  // Item 203: the number of documents indexed so far.
  virtual void ShowDocumentsIndexed(std::int32_t count) = 0;
  // Lets the messages waiting for this thread through (where Abort is served).
  virtual void DispatchMessages() = 0;
  // A message box with no owner, an exclamation icon and an OK button.
  virtual void ReportError(const std::string& text, const std::string& caption) = 0;
  // The hidden window that the dialog made to parent the word-processor
  // kit's control (an opaque window handle), 0 when there is none.
  virtual std::uintptr_t HostWindow() const { return 0; }
};

}  // namespace quorvan
