// The word scanner over the text filter, and the text-mode reader on its own,
// on arbitrary file contents. The first two bytes choose how many filler bytes
// go before the rest (up to 16 KB, so CR LF pairs, 0x1A and tokens land on the
// 8192-byte read boundaries) and the read sizes of the second pass; both
// passes are checked against the same translation done in one piece:
//   - the reader delivers CR LF as LF and stops at 0x1A, whatever the reads;
//   - the scanner's tokens are the maximal runs of non-separators of that
//     text (bytes below 0x20 count as blanks), digits only being numbers,
//     the same through NextWord, whose word keys are those of the texts.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "filters/TextFilter.h"
#include "filters/TextModeReader.h"
#include "fuzz/FuzzEnv.h"
#include "indexing/WordScanner.h"
#include "store/Dictionary.h"

namespace {

using quorvan::fuzz::Env;

// The text as a text-mode read of the whole file gives it.
std::string Translated(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1A') break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

using Tokens = std::vector<std::pair<std::uint32_t, std::string>>;

Tokens ExpectedTokens(const std::string& text) {
  Tokens tokens;
  std::string run;
  bool digits = true;
  auto flush = [&] {
    if (!run.empty())
      tokens.emplace_back(digits ? quorvan::kTokenNumber : quorvan::kTokenWord, run);
    run.clear();
    digits = true;
  };
  for (char c : text) {
    const unsigned char b =
        static_cast<unsigned char>(c) < 0x20 ? ' ' : static_cast<unsigned char>(c);
    if (quorvan::IsSeparatorByte(b)) {
      flush();
      continue;
    }
    digits = digits && b >= '0' && b <= '9';
    run += static_cast<char>(b);
  }
  flush();
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t filler = (static_cast<std::size_t>(data[0]) << 6) % 16384;
  const std::size_t readSize = 1 + data[1] % 97;
  std::string raw(filler, (data[1] & 0x80) ? ' ' : 'x');
  raw.append(reinterpret_cast<const char*>(data + 2), size - 2);
  Env().WriteFile("doc.txt", raw);
  const std::string path = Env().Path("doc.txt");
  const std::string text = Translated(raw);

  // A file starting with a byte-order mark is refused; everything else scans.
  const bool marked = (raw.size() >= 2 && ((raw[0] == '\xFF' && raw[1] == '\xFE') ||
                                           (raw[0] == '\xFE' && raw[1] == '\xFF'))) ||
                      raw.rfind("\xEF\xBB\xBF", 0) == 0;
  // The expected tokens above are the file's bytes as they are: the filter is
  // set to read them so (its Unicode reading has its own tests and cases).
  static const bool bytesAsTheyAre = (Env().SetSetting("index", "UnicodeText", "0"), true);
  (void)bytesAsTheyAre;
  static quorvan::TextFilter filter;
  static quorvan::WordScanner scanner;
  const std::int32_t opened =
      scanner.BeginDocument(path.c_str(), &filter, 0, static_cast<std::uint32_t>(raw.size()));
  if (opened != (marked ? 1 : 0)) std::abort();
  if (opened == 0) {
    Tokens tokens;
    std::int32_t r;
    while ((r = scanner.NextToken()) == 1)
      tokens.emplace_back(filter.tokenType(), filter.tokenText());
    if (r != 0 || tokens != ExpectedTokens(text)) std::abort();
    scanner.EndDocument();

    // Again as document indexing takes tokens: the same ones, each with the
    // key of its text.
    if (scanner.BeginDocument(path.c_str(), &filter, 0, static_cast<std::uint32_t>(raw.size())) !=
        0) {
      std::abort();
    }
    Tokens words;
    quorvan::ScannedToken token;
    while ((r = scanner.NextWord(token)) == 1) {
      const quorvan::WordKey key = quorvan::MakeWordKey(token.text);
      if (key.length != token.key.length || key.bucket != token.key.bucket ||
          key.hash != token.key.hash) {
        std::abort();
      }
      words.emplace_back(token.type, token.text);
    }
    if (r != 0 || words != tokens) std::abort();
    scanner.EndDocument();
  }

  quorvan::TextModeReader reader;
  if (!reader.Open(path.c_str())) std::abort();
  std::string read;
  char buffer[97];
  std::size_t n;
  while ((n = reader.Read(buffer, readSize)) > 0) {
    if (n > readSize) std::abort();
    read.append(buffer, n);
  }
  if (read != text) std::abort();
  return 0;
}
