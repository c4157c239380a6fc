#pragma once
// Builds small PDF files for the PDF kit's tests: objects written as text,
// the cross-reference computed from where they land, as a classic table or
// as a cross-reference stream with the objects packed into an object stream.
// Also the encoders of the stream filters the kit decodes, and the writing
// side of the standard security handler (PdfEncryption).

#include <functional>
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
  // (Flate with the PNG Up predictor, as producers write them). The object
  // stream's bytes go through `seal` (given its number) when one is given;
  // trailerExtra joins the cross-reference stream's dictionary.
  std::string Compressed(
      int packNumber, const std::string& trailerExtra = "",
      const std::function<std::string(int, const std::string&)>& seal = nullptr) const;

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

// The standard security handler as a producer writes it, computed here from
// the crypto primitives on its own: the key from the user password, /U (and
// /UE) that the password opens, and the objects' strings and streams
// encrypted with their objects' keys. The owner entries are fixed bytes (the
// reader never checks an owner password).
class PdfEncryption {
 public:
  enum class Cipher { Rc4Bits40, Rc4Bits128, Aes128, Aes256 };
  explicit PdfEncryption(Cipher cipher, const std::string& userPassword = "",
                         bool encryptMetadata = true);

  // The /Encrypt dictionary; extra joins its entries.
  std::string Dictionary(const std::string& extra = "") const;
  // The trailer's /Encrypt (a reference or the dictionary) and /ID entries.
  std::string TrailerEntries(const std::string& encrypt) const;
  // data encrypted as a string or stream of object `number`, generation 0.
  std::string Encrypt(int number, const std::string& data) const;
  // Encrypt as a hexadecimal string: "<...>".
  std::string HexString(int number, const std::string& text) const;

 private:
  Cipher cipher_;
  int revision_ = 2;
  bool encryptMetadata_ = true;
  std::string id_;
  std::string key_;
  std::string owner_, user_, userKey_;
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
