#pragma once
// Builds small PDF files for the PDF kit's tests: objects written as text,
// the cross-reference computed from where they land, as a classic table or
// as a cross-reference stream with the objects packed into an object stream.
// Also the encoders of the stream filters the kit decodes.

#include <map>
#include <string>
#include <vector>

namespace quorvan::kits::testing {

class PdfBuilder {
 public:
  // Object `number` with its body ("<< ... >>", "[ ... ]", "42").
  void Object(int number, std::string body) { objects_[number] = std::move(body); }
  // A stream object: dictionary entries (without << >> and /Length) and data.
  void Stream(int number, const std::string& entries, const std::string& data);

  // The file: header, objects in number order, a classic cross-reference
  // table and a trailer naming object 1 as the catalog.
  std::string Classic(const std::string& trailerExtra = "") const;
  // The objects without streams packed into one object stream (number
  // `packNumber`), streams left in the file, and a cross-reference stream
  // (Flate with the PNG Up predictor, as producers write them).
  std::string Compressed(int packNumber) const;

  // Appends an incremental update to `file` (made by Classic): the objects
  // added since, a table of only those and a trailer with /Prev.
  std::string AppendUpdate(const std::string& file,
                           const std::map<int, std::string>& changes) const;

  // A one-page document showing `content` with font /F1 = fontBody (object 5).
  static PdfBuilder OnePage(const std::string& content,
                            const std::string& fontBody =
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                "/Encoding /WinAnsiEncoding >>",
                            const std::string& contentEntries = "");

 private:
  std::map<int, std::string> objects_;
};

std::string Flate(const std::string& data);
std::string AsciiHex(const std::string& data);
std::string Ascii85(const std::string& data);
std::string RunLength(const std::string& data);
// LZW with 9-bit codes only (a clear code every 200 codes).
std::string LzwLiteral(const std::string& data);
// PNG predictor rows (each row's type cycling through 0..4) of `columns` bytes.
std::string PngPredict(const std::string& data, int columns);
// TIFF predictor 2 (8-bit, one color) rows of `columns` bytes.
std::string TiffPredict(const std::string& data, int columns);

}  // namespace quorvan::kits::testing
