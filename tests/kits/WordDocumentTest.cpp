// The kit's entry point: format recognition, file loading, the sample letters.
#include <cstring>

#include "DocumentBuilders.h"
#include "WordTestSupport.h"

namespace quorvan::kits {
namespace {

using namespace testing;

// Loads each sample letter from disk and checks the detected format. It also checks that each
// phrase appears in the Windows-1252 text, the first one across a paragraph break written as CR
// LF. A missing or unreadable sample stops the whole test.
TEST(WordDocument, ReadsTheSampleLetterInEveryFormat) {
  const struct {
    const char* file;
    WordFormat format;
  } samples[] = {
      {"harbour-letter.rtf", WordFormat::Rtf},
      {"harbour-letter.docx", WordFormat::Docx},
      {"harbour-letter.odt", WordFormat::Odt},
      {"harbour-letter.doc", WordFormat::Doc},
  };
  for (const auto& s : samples) {
    WordDocument document;
    const KitError e = document.LoadFile(std::string(QUORVAN_SAMPLE_LETTERS) + "/" + s.file);
    ASSERT_TRUE(e.Ok()) << s.file << ": " << std::hex << e.Code();
    EXPECT_EQ(document.Format(), s.format) << s.file;
    const std::string& text = document.Text();
    // CText must hold the same text as a NUL-terminated string, so its strlen equals the size; a
    // NUL inside the text would make the two differ.
    EXPECT_EQ(std::strlen(document.CText()), text.size()) << s.file;
    for (const std::string& words :
         {Cp1252("Zürich, 3 March\r\nDear Ms Okonkwo-Lindqvist,"),
          Cp1252("reached our café by the lake"), Cp1252("crème brûlée"), Cp1252("small œuvre"),
          Cp1252("euros (€)"), std::string("Saltmeadow tarpaulins"), std::string("40 metres"),
          Cp1252("Grünwald depot"), Cp1252("office in ?ód?."), Cp1252("Varga-Sørensen"),
          std::string("Brindlemoor Ropewalk Cooperative")}) {
      EXPECT_NE(text.find(words), std::string::npos) << s.file << " lacks " << words << " in:\n"
                                                     << text;
    }
  }
}

// Hands out its data at most 1000 bytes per Read, so a loader must loop over short reads. Once the
// data is drained, Read returns -1 when failAtEnd is set and 0 otherwise.
class ScriptedSource : public ByteSource {
 public:
  ScriptedSource(std::string data, bool failAtEnd)
      : data_(std::move(data)), failAtEnd_(failAtEnd) {}
  long long Read(void* buffer, std::size_t size) override {
    if (at_ == data_.size()) return failAtEnd_ ? -1 : 0;
    const std::size_t n = std::min(size, std::min<std::size_t>(data_.size() - at_, 1000));
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return static_cast<long long>(n);
  }

 private:
  std::string data_;
  bool failAtEnd_;
  std::size_t at_ = 0;
};

TEST(WordDocument, ReportsInputFailures) {
  WordDocument document;
  ScriptedSource good("{\\rtf1 Loaded}", false);
  ASSERT_TRUE(document.Load(good).Ok());
  EXPECT_EQ(document.Text(), "Loaded");

  // The failed open clears the text of the earlier successful load and is what LastError then
  // reports.
  const KitError missing =
      document.LoadFile(std::string(QUORVAN_SAMPLE_LETTERS) + "/no-such-letter.doc");
  EXPECT_EQ(missing, document.LastError());
  EXPECT_EQ(missing.Module(), static_cast<unsigned>(KitModule::Input));
  EXPECT_EQ(missing.Step(), KitStep::FileOpen);
  EXPECT_TRUE(document.Text().empty()) << "a failed load leaves no text of the previous one";

  // The read fails before the RTF is complete, and that must surface as a read error rather than
  // as a truncated document.
  ScriptedSource failing("{\\rtf1 text", true);
  EXPECT_EQ(document.Load(failing).Step(), KitStep::FileRead);

  WordLimits small;
  small.maxFileBytes = 4000;
  WordDocument limited(small);
  ScriptedSource large("{\\rtf1 " + std::string(5000, 'x') + "}", false);
  EXPECT_EQ(limited.Load(large).Step(), KitStep::FileTooLarge);

  // Keeps the 4000-byte file limit and lowers the text ceiling to 100 bytes. The 500 characters
  // overflow it, the error is charged to the RTF module rather than the input, and no partial text
  // is kept.
  small.maxTextBytes = 100;
  WordDocument shortText(small);
  const std::string longRtf = "{\\rtf1 " + std::string(500, 'x') + "}";
  const KitError overflow = shortText.LoadBytes(Bytes(longRtf.data(), longRtf.size()));
  EXPECT_EQ(overflow.Module(), static_cast<unsigned>(KitModule::Rtf));
  EXPECT_EQ(overflow.Step(), KitStep::TextCeiling);
  EXPECT_TRUE(shortText.Text().empty());

  ExpectErrors({
      {"plain text", "Dear reader", KitModule::Input, KitStep::UnknownFormat},
      {"empty", "", KitModule::Input, KitStep::EmptyDocument},
      {"RTF look-alike", "{\\rt", KitModule::Input, KitStep::UnknownFormat},
  });
}

}  // namespace
}  // namespace quorvan::kits
