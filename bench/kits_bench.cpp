// Reading speed of the word-processor kit: one document of about 10 MB per
// format (the same letter-like paragraphs each time), loaded from memory;
// bytes per second are the document's size over the time to its text.

#include <benchmark/benchmark.h>

#include <string>

#include "DocumentBuilders.h"
#include "kits/wordproc/WordDocument.h"

namespace {

using namespace quorvan::kits;
using namespace quorvan::kits::testing;

constexpr std::size_t kTarget = 10u << 20;

// Paragraph i of the text, in UTF-8 with a few accented letters.
std::string Paragraph(unsigned i) {
  return "Paragraph " + std::to_string(i) +
         ": the caf\xC3\xA9 in Z\xC3\xBCrich ordered twelve mooring lines and a cr\xC3\xA8me "
         "br\xC3\xBBl\xC3\xA9"
         "e for the harbour crew, to be delivered before the spring tide.";
}

std::string Rtf() {
  std::string doc = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 ";
  for (unsigned i = 0; doc.size() < kTarget; ++i) {
    for (const char c : Paragraph(i)) {
      if (static_cast<unsigned char>(c) < 0x80) doc += c;
    }
    doc += " caf\\'e9 Z\\'fcrich \\u8364\\'80\\par\n";
  }
  return doc + "}";
}

// The inflated size of the last DOCX or ODT main part made.
std::size_t lastXmlSize = 0;

std::string DocxOrOdt(bool docx) {
  std::string xml =
      docx ? "<w:document><w:body>" : "<office:document-content><office:body><office:text>";
  for (unsigned i = 0; xml.size() < kTarget * 4; ++i) {  // XML compresses about fourfold here
    xml += docx ? "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + Paragraph(i) +
                      "</w:t></w:r></w:p>"
                : "<text:p text:style-name=\"P1\"><text:span>" + Paragraph(i) +
                      "</text:span></text:p>";
  }
  xml += docx ? "</w:body></w:document>" : "</office:text></office:body></office:document-content>";
  lastXmlSize = xml.size();
  return MakeZip({{docx ? "word/document.xml" : "content.xml", xml, true}});
}

std::string Doc() {
  std::u16string text;
  for (unsigned i = 0; text.size() * 2 < kTarget; ++i) {
    const std::string p = Paragraph(i);
    for (std::size_t k = 0; k < p.size(); ++k) {
      const auto c = static_cast<unsigned char>(p[k]);
      if (c < 0x80)
        text += static_cast<char16_t>(c);
      else
        text += static_cast<char16_t>(((c & 0x1F) << 6) | (p[++k] & 0x3F));  // two-byte UTF-8 only
    }
    text += u'\r';
  }
  return MakeWordDocument({{text, false}});
}

// Bytes processed are the document's; for ZIP documents xml_MB_per_s gives the
// rate over the inflated XML as well.
void Read(benchmark::State& state, const std::string& document, std::size_t xmlSize = 0) {
  WordDocument reader;
  for (auto _ : state) {
    const KitError e = reader.LoadBytes(Bytes(document.data(), document.size()));
    if (e.failed()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(reader.Text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
  state.counters["document_MB"] = static_cast<double>(document.size()) / (1 << 20);
  state.counters["text_MB"] = static_cast<double>(reader.Text().size()) / (1 << 20);
  if (xmlSize > 0) {
    state.counters["xml_MB"] = static_cast<double>(xmlSize) / (1 << 20);
    state.counters["xml_MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(xmlSize) / (1 << 20),
        benchmark::Counter::kIsRate);
  }
}

void BM_Rtf(benchmark::State& state) {
  static const std::string doc = Rtf();
  Read(state, doc);
}
void BM_Docx(benchmark::State& state) {
  static const std::string doc = DocxOrOdt(true);
  static const std::size_t xml = lastXmlSize;
  Read(state, doc, xml);
}
void BM_Odt(benchmark::State& state) {
  static const std::string doc = DocxOrOdt(false);
  static const std::size_t xml = lastXmlSize;
  Read(state, doc, xml);
}
void BM_Doc(benchmark::State& state) {
  static const std::string doc = Doc();
  Read(state, doc);
}
BENCHMARK(BM_Rtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Docx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Odt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doc)->Unit(benchmark::kMillisecond);

}  // namespace
