/*
 * Turns an EPUB book into text. ReadBookText hands a BookText collector to the EPUB kit, which
 * passes it the metadata and each content document. Each piece is appended to the caller's string
 * and followed by a blank. A content document is decoded only when DecodesDocument says so from
 * its first 1024 bytes. It is then read by the HTML markup reader under the book rules.
 */
#include "filters/EpubFilter.h"

#include <string>

#include "base/Ascii.h"
#include "base/TextDecoder.h"
#include "filters/HtmlFilter.h"
#include "filters/HtmlMarkupReader.h"
#include "kits/epub/EpubReader.h"

namespace quorvan {

namespace {

// Where a document declares its encoding, if it does.
constexpr std::size_t kDeclarationWindow = 1024;

constexpr HtmlMarkupReader::Rules kBookRules{.skipsScriptAndStyle = true,
                                             .breaksOnlyAtBlockTags = true,
                                             .decodesCharacterReferences = true,
                                             .readsImageDescriptions = true};

// The encoding label of an XML declaration at the start of `head`, in lower
// case; empty when there is none.
std::string XmlDeclaredEncoding(std::string_view head) {
  // rfind at position 0 is a prefix test: only a declaration starting at the very first byte
  // counts.
  if (head.rfind("<?xml", 0) != 0) return "";
  // The search is cut at "?>", so an "encoding" later in the document is not taken; without "?>",
  // the whole window is searched.
  head = head.substr(0, head.find("?>"));
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return "";
  std::size_t quote = head.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return "";
  // The label ends at the same quote character that opened it; e.g. <?xml version="1.0"
  // encoding='UTF-8'?> gives "utf-8".
  const std::size_t end = head.find(head[quote], quote + 1);
  if (end == std::string_view::npos) return "";
  std::string label(head.substr(quote + 1, end - quote - 1));
  for (char& c : label) c = FoldAscii(c);
  return label;
}

// Appends the book's text: the metadata, then each content document.
class BookText : public kits::EpubContentReader {
 public:
  explicit BookText(std::string& text) : text_(text) {}

  void Metadata(std::string_view utf8) override {
    AppendDecoded(utf8);
    text_.push_back(' ');
  }

  void ContentDocument(std::string_view, std::string_view bytes) override {
    std::string_view page = bytes;
    // A document that is not decoded keeps its own bytes, and the markup reader reads them as they
    // are.
    if (EpubFilter::DecodesDocument(bytes.substr(0, kDeclarationWindow))) {
      decoded_.clear();
      AppendDecoded(bytes, decoded_);
      page = decoded_;
    }
    HtmlMarkupReader markup(kBookRules);
    const std::size_t start = text_.size();
    // The string is grown to the page size up front so the reader writes straight into it; the
    // next resize trims it to what was produced.
    text_.resize(start + page.size());  // the markup reader never lengthens a page
    const auto produced = markup.Read(reinterpret_cast<const unsigned char*>(page.data()),
                                      static_cast<std::uint32_t>(page.size()), text_.data() + start,
                                      static_cast<std::int32_t>(page.size()));
    text_.resize(start + static_cast<std::size_t>(produced));
    text_.push_back(' ');
  }

 private:
  void AppendDecoded(std::string_view bytes) { AppendDecoded(bytes, text_); }
  static void AppendDecoded(std::string_view bytes, std::string& out) {
    TextDecoder decoder;
    const std::size_t start = out.size();
    // The output is sized for the input plus 2 * kMostHeld bytes before decoding, then trimmed to
    // what Decode and Finish actually wrote.
    out.resize(start + bytes.size() + 2 * TextDecoder::kMostHeld);
    std::size_t n = decoder.Decode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), out.data() + start);
    n += decoder.Finish(out.data() + start + n);
    out.resize(start + n);
  }

  std::string& text_;
  std::string decoded_;
};

}  // namespace

bool EpubFilter::DecodesDocument(std::string_view head) {
  // A byte-order mark decides first; otherwise the XML declaration's label decides, and only when
  // there is none does the HTML filter's page check apply.
  if (TextDecoder::EncodingOfMark(reinterpret_cast<const unsigned char*>(head.data()),
                                  head.size()) != TextDecoder::Encoding::kUndecided) {
    return true;
  }
  const std::string declared = XmlDeclaredEncoding(head);
  return declared.empty() ? HtmlFilter::DecodesPage(head) : HtmlFilter::IsUnicodeLabel(declared);
}

kits::KitError EpubFilter::ReadBookText(kits::Bytes document, std::string& text) {
  BookText book(text);
  return kits::ReadEpub(document, book);
}

// The KitTextFilter hook reads a book exactly as the static entry point does.
kits::KitError EpubFilter::ReadText(kits::Bytes document, std::string& text) {
  return ReadBookText(document, text);
}

}  // namespace quorvan
