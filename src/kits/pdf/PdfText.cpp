#include "kits/pdf/PdfText.h"

#include <cmath>
#include <string_view>

#include "kits/pdf/PdfReader.h"

namespace quorvan::kits::pdf {

namespace {

// A gap between two glyphs on a line wider than this share of the font size
// separates words; kerning inside a word stays well below it.
constexpr double kWordGap = 0.12;
// A baseline moved by more than this share of the font size starts a line.
constexpr double kLineShift = 0.5;
// A smaller move of the baseline (a sub- or superscript, a footnote mark)
// parts words: "word" and its raised "1" are two words, not "word1".
constexpr double kBaselineShift = 0.1;
// Saved graphics states beyond this depth are not kept (Q then restores less).
constexpr std::size_t kMaxSavedStates = 256;
// Operands kept in front of an operator; older ones are dropped.
constexpr std::size_t kMaxOperands = 64;

double Num(const std::vector<PdfObject>& operands, std::size_t index) {
  if (index >= operands.size() || !operands[index].Is(PdfType::Number)) return 0;
  const double v = operands[index].number;
  return std::isfinite(v) ? v : 0;
}

// An accent and a letter that overlap by more than this share of the font
// size make one accented letter.
constexpr double kAccentOverlap = 0.15;

// The spacing accents that typesetters set over letters, with the letters
// of the code page each makes.
struct Accent {
  std::u32string_view marks;  // the accent's spacing forms
  std::u32string_view bases, composed;
};
constexpr Accent kAccents[] = {
    {U"`\u02CB", U"AEIOUaeiou", U"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {U"\u00B4\u02CA", U"AEIOUYaeiouy",
     U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {U"^\u02C6", U"AEIOUaeiou", U"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {U"~\u02DC", U"ANOano", U"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {U"\u00A8", U"AEIOUYaeiouy",
     U"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {U"\u02DA", U"Aa", U"\u00C5\u00E5"},
    {U"\u00B8", U"Cc", U"\u00C7\u00E7"},
    {U"\u02C7", U"SZsz", U"\u0160\u017D\u0161\u017E"},
};

bool IsSpacingAccent(char32_t c) {
  for (const Accent& a : kAccents) {
    if (a.marks.find(c) != std::u32string_view::npos) return true;
  }
  return false;
}

// The letter that a spacing accent set over a base letter makes, where the
// code page has it; 0 when the pair makes none.
char32_t ComposeAccent(char32_t accent, char32_t base) {
  if (base == 0x131) base = U'i';  // a dotless i takes the accents of i
  for (const Accent& a : kAccents) {
    if (a.marks.find(accent) == std::u32string_view::npos) continue;
    const std::size_t at = a.bases.find(base);
    return at == std::u32string_view::npos ? 0 : a.composed[at];
  }
  return 0;
}

Matrix Translation(double tx, double ty) { return Matrix{1, 0, 0, 1, tx, ty}; }

// Letters of the scripts the code page holds, for joining hyphenated words.
bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0xFB00 && c <= 0xFB06);
}

}  // namespace

Matrix Matrix::Then(const Matrix& o) const {
  return Matrix{a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
                c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
}

bool PdfTextReader::Count(std::uint64_t operations) {
  operations_ += operations;
  if (operations_ > document_.limits().maxOperations) {
    document_.Fail(
        KitError(KitModule::Pdf, KitStep::PdfWorkCeiling, static_cast<std::uint16_t>(__LINE__)));
    return false;
  }
  return true;
}

void PdfTextReader::ReadPages() {
  const PdfDict* catalog = document_.Catalog();
  PdfObject root = document_.Get(catalog, "Pages");
  WalkPageTree(root, PdfObject(), 0);
}

void PdfTextReader::WalkPageTree(const PdfObject& node, const PdfObject& inheritedResources,
                                 int depth) {
  const PdfDict* dict = node.Dict();
  if (dict == nullptr || depth > document_.limits().maxPageTreeDepth) return;
  PdfObject resources = document_.Get(dict, "Resources");
  if (resources.Dict() == nullptr) resources = inheritedResources;
  PdfObject type = document_.Get(dict, "Type");
  PdfObject kids = document_.Get(dict, "Kids");
  if (kids.Array() != nullptr && !type.IsName("Page")) {
    for (const PdfObject& kid : *kids.Array()) {
      if (document_.failure().failed()) return;
      // A kid met before is a loop in the tree (or a page listed twice).
      if (kid.Is(PdfType::Ref) && !visitedNodes_.insert(kid.refNumber).second) continue;
      WalkPageTree(document_.Resolve(kid), resources, depth + 1);
    }
    return;
  }
  ReadPage(*dict, resources);
}

void PdfTextReader::ReadPage(const PdfDict& page, const PdfObject& resources) {
  PdfObject contents = document_.Get(&page, "Contents");
  std::string joined, part;
  if (contents.Is(PdfType::Stream)) {
    if (document_.DecodeStream(contents, part)) joined = std::move(part);
  } else if (const PdfArray* list = contents.Array()) {
    // The streams of one page are one content stream, split anywhere.
    for (const PdfObject& item : *list) {
      if (document_.DecodeStream(document_.Resolve(item), part)) {
        joined += part;
        joined += '\n';
      }
      if (document_.failure().failed()) return;
    }
  }
  state_ = GraphicsState();
  stack_.clear();
  textMatrix_ = lineMatrix_ = Matrix();
  RunContent(joined, resources, 0);
  EndPage();
}

void PdfTextReader::RunContent(std::string_view content, const PdfObject& resources,
                               int formDepth) {
  PdfParser parser(content, 0);
  std::vector<PdfObject> operands;
  PdfObject item;
  while (document_.failure().Ok()) {
    if (!parser.ParseObject(item, document_.limits().maxNesting, false)) {
      if (parser.depthExceeded()) {
        document_.Fail(
            KitError(KitModule::Pdf, KitStep::PdfDepth, static_cast<std::uint16_t>(__LINE__)));
      }
      return;
    }
    if (!Count(1 + (item.Array() ? item.Array()->size() : 0))) return;
    if (!item.Is(PdfType::Keyword)) {
      if (operands.size() >= kMaxOperands) operands.erase(operands.begin());
      operands.push_back(std::move(item));
      continue;
    }
    if (item.text == "BI") {
      // An inline image: its dictionary up to ID, then binary data up to EI.
      PdfObject entry;
      while (parser.ParseObject(entry, 2, false) && !entry.IsKeyword("ID")) {
        if (!Count(1)) return;
      }
      std::size_t pos = parser.Position() + 1;
      for (;;) {
        pos = content.find("EI", pos);
        if (pos == std::string_view::npos) return;
        const bool before = PdfParser::IsWhiteSpace(static_cast<unsigned char>(content[pos - 1]));
        const bool after = pos + 2 >= content.size() ||
                           PdfParser::IsWhiteSpace(static_cast<unsigned char>(content[pos + 2]));
        pos += 2;
        if (before && after) break;
      }
      parser.SetPosition(pos);
      operands.clear();
      continue;
    }
    RunOperator(item.text, operands, resources, formDepth);
    operands.clear();
  }
}

void PdfTextReader::RunOperator(const std::string& op, std::vector<PdfObject>& operands,
                                const PdfObject& resources, int formDepth) {
  TextState& text = state_.text;
  switch (op.size() == 1 ? op[0] : 0) {
    case 'q':
      if (stack_.size() < kMaxSavedStates) stack_.push_back(state_);
      return;
    case 'Q':
      if (!stack_.empty()) {
        state_ = stack_.back();
        stack_.pop_back();
      }
      return;
    case '\'':
      NextLine(0, -text.leading);
      if (!operands.empty() && operands.back().Is(PdfType::String)) ShowText(operands.back().text);
      return;
    case '"':
      text.wordSpacing = Num(operands, 0);
      text.charSpacing = Num(operands, 1);
      NextLine(0, -text.leading);
      if (operands.size() >= 3 && operands[2].Is(PdfType::String)) ShowText(operands[2].text);
      return;
    default: break;
  }
  if (op == "cm" && operands.size() >= 6) {
    const Matrix m{Num(operands, 0), Num(operands, 1), Num(operands, 2),
                   Num(operands, 3), Num(operands, 4), Num(operands, 5)};
    state_.ctm = m.Then(state_.ctm);
  } else if (op == "BT") {
    textMatrix_ = lineMatrix_ = Matrix();
  } else if (op == "Tf" && operands.size() >= 2) {
    text.font = FontNamed(operands[0], resources);
    text.size = Num(operands, 1);
  } else if (op == "Tc") {
    text.charSpacing = Num(operands, 0);
  } else if (op == "Tw") {
    text.wordSpacing = Num(operands, 0);
  } else if (op == "Tz") {
    text.scale = Num(operands, 0) / 100;
  } else if (op == "TL") {
    text.leading = Num(operands, 0);
  } else if (op == "Ts") {
    text.rise = Num(operands, 0);
  } else if (op == "Td") {
    NextLine(Num(operands, 0), Num(operands, 1));
  } else if (op == "TD") {
    text.leading = -Num(operands, 1);
    NextLine(Num(operands, 0), Num(operands, 1));
  } else if (op == "Tm" && operands.size() >= 6) {
    textMatrix_ = lineMatrix_ = Matrix{Num(operands, 0), Num(operands, 1), Num(operands, 2),
                                       Num(operands, 3), Num(operands, 4), Num(operands, 5)};
  } else if (op == "T*") {
    NextLine(0, -text.leading);
  } else if (op == "Tj") {
    if (!operands.empty() && operands.back().Is(PdfType::String)) ShowText(operands.back().text);
  } else if (op == "TJ") {
    if (!operands.empty() && operands.back().Array()) ShowTextArray(*operands.back().Array());
  } else if (op == "Do") {
    if (!operands.empty()) DrawXObject(operands.back(), resources, formDepth);
  }
}

void PdfTextReader::NextLine(double tx, double ty) {
  lineMatrix_ = Translation(tx, ty).Then(lineMatrix_);
  textMatrix_ = lineMatrix_;
}

const PdfFont* PdfTextReader::FontNamed(const PdfObject& name, const PdfObject& resources) {
  PdfObject fonts = document_.Get(resources.Dict(), "Font");
  const PdfObject* entry =
      fonts.Dict() != nullptr && name.Is(PdfType::Name) ? fonts.Dict()->Find(name.text) : nullptr;
  if (entry == nullptr) {
    if (!noFont_) noFont_ = std::make_unique<PdfFont>(document_, PdfObject());
    return noFont_.get();
  }
  PdfObject font = document_.Resolve(*entry);
  // A font object is read once: by its object number, or for a direct
  // dictionary by its identity (the resources keep it alive).
  const std::pair<std::uint32_t, const void*> key =
      entry->Is(PdfType::Ref) ? std::make_pair(entry->refNumber, static_cast<const void*>(nullptr))
                              : std::make_pair(0u, static_cast<const void*>(font.dict.get()));
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.font.get();
  // The entry keeps the dictionary alive, so its address is never reused.
  CachedFont cached{font, std::make_unique<PdfFont>(document_, font)};
  return fonts_.emplace(key, std::move(cached)).first->second.font.get();
}

void PdfTextReader::DrawXObject(const PdfObject& name, const PdfObject& resources, int formDepth) {
  if (!name.Is(PdfType::Name) || formDepth >= document_.limits().maxFormDepth) return;
  PdfObject xobjects = document_.Get(resources.Dict(), "XObject");
  PdfObject form = document_.Get(xobjects.Dict(), name.text);
  const PdfDict* dict = form.Dict();
  if (!form.Is(PdfType::Stream) || dict == nullptr) return;
  if (!document_.Get(dict, "Subtype").IsName("Form")) return;
  std::string content;
  if (!document_.DecodeStream(form, content)) return;
  PdfObject formResources = document_.Get(dict, "Resources");
  if (formResources.Dict() == nullptr) formResources = resources;
  const GraphicsState saved = state_;
  const Matrix savedText = textMatrix_, savedLine = lineMatrix_;
  PdfObject matrix = document_.Get(dict, "Matrix");
  if (const PdfArray* m = matrix.Array(); m != nullptr && m->size() >= 6) {
    std::vector<PdfObject> values(m->begin(), m->begin() + 6);
    state_.ctm = Matrix{Num(values, 0), Num(values, 1), Num(values, 2),
                        Num(values, 3), Num(values, 4), Num(values, 5)}
                     .Then(state_.ctm);
  }
  const std::size_t depth = stack_.size();
  RunContent(content, formResources, formDepth + 1);
  stack_.resize(std::min(stack_.size(), depth));
  state_ = saved;
  textMatrix_ = savedText;
  lineMatrix_ = savedLine;
}

void PdfTextReader::ShowTextArray(const PdfArray& items) {
  for (const PdfObject& item : items) {
    if (item.Is(PdfType::String)) {
      ShowText(item.text);
    } else if (item.Is(PdfType::Number) && std::isfinite(item.number)) {
      // A positive adjustment moves the next glyph back (kerning), a
      // negative one forward: a wide one is a word gap, judged at that glyph.
      const double tx = -item.number / 1000 * state_.text.size * state_.text.scale;
      textMatrix_ = Translation(tx, 0).Then(textMatrix_);
    }
  }
}

void PdfTextReader::ShowText(const std::string& bytes) {
  const TextState& text = state_.text;
  if (text.font == nullptr) {
    if (!noFont_) noFont_ = std::make_unique<PdfFont>(document_, PdfObject());
    state_.text.font = noFont_.get();
  }
  glyphs_.clear();
  text.font->Decode(bytes, glyphs_);
  if (!Count(glyphs_.size() / 16)) return;
  for (const PdfGlyph& glyph : glyphs_) {
    const Matrix render = Matrix{text.size * text.scale, 0, 0, text.size, 0, text.rise}
                              .Then(textMatrix_)
                              .Then(state_.ctm);
    PlacedGlyph placed;
    placed.x = render.e;
    placed.y = render.f;
    placed.endX = render.e + render.a * glyph.width;
    placed.endY = render.f + render.b * glyph.width;
    placed.size = std::hypot(render.c, render.d) * text.font->EmScale();
    const double length = std::hypot(render.a, render.b);
    if (length > 0) {
      placed.dirX = render.a / length;
      placed.dirY = render.b / length;
    }
    placed.text = glyph.text;
    PlaceGlyph(placed);
    const double advance =
        (glyph.width * text.size + text.charSpacing + (glyph.wordSpace ? text.wordSpacing : 0)) *
        text.scale;
    textMatrix_ = Translation(advance, 0).Then(textMatrix_);
  }
}

void PdfTextReader::PlaceGlyph(const PlacedGlyph& glyph, bool mayHoldAccent) {
  if (pendingAccent_) {
    PlacedGlyph accent = std::move(*pendingAccent_);
    pendingAccent_.reset();
    // The letter starts well before the accent ends: the accent was set
    // over it (as typesetters build letters their font lacks).
    const double along =
        (glyph.x - accent.endX) * accent.dirX + (glyph.y - accent.endY) * accent.dirY;
    const char32_t composed = glyph.text.size() == 1 && along < -kAccentOverlap * accent.size
                                  ? ComposeAccent(accent.text[0], glyph.text[0])
                                  : 0;
    if (composed != 0) {
      PlacedGlyph letter = glyph;
      letter.text.assign(1, composed);
      PlaceGlyph(letter);
      return;
    }
    PlaceGlyph(accent, false);
  }
  if (mayHoldAccent && glyph.text.size() == 1 && IsSpacingAccent(glyph.text[0])) {
    // Held until the next glyph shows whether it goes under this accent.
    pendingAccent_ = glyph;
    return;
  }
  if (glyph.text.empty()) {
    // A glyph the font gives no text (a symbol, a ligature it cannot
    // name) parts the words on either side rather than gluing them.
    if (!lastWasSpace_) Space();
  } else {
    if (haveLast_ && !lastWasSpace_) {
      const double dx = glyph.x - lastX_, dy = glyph.y - lastY_;
      const double along = dx * lastDirX_ + dy * lastDirY_;
      const double across = -dx * lastDirY_ + dy * lastDirX_;
      const double reference = std::max(glyph.size, lastSize_);
      // A move back of half the larger glyph's size starts anew, and so does
      // one past the smaller glyph's whole size: small text that a large
      // letter beside it overlaps is not glued to that letter.
      const double smaller = std::min(glyph.size, lastSize_);
      const double backGap = std::min(kLineShift * reference, smaller > 0 ? smaller : reference);
      if (std::fabs(across) > kLineShift * reference) {
        LineBreak();
      } else if (along > kWordGap * reference || along < -backGap ||
                 (std::fabs(across) > kBaselineShift * reference && along > 0.03 * reference)) {
        Space();
      }
    }
    EmitGlyphText(glyph.text);
  }
  // Where this glyph ends: its origin moved by its own width.
  haveLast_ = true;
  lastX_ = glyph.endX;
  lastY_ = glyph.endY;
  lastSize_ = glyph.size;
  lastDirX_ = glyph.dirX;
  lastDirY_ = glyph.dirY;
}

void PdfTextReader::FlushHyphen() {
  if (pendingHyphen_ != 0) sink_.Unicode(pendingHyphen_);
  pendingHyphen_ = 0;
}

void PdfTextReader::Space() {
  FlushHyphen();
  sink_.Unicode(' ');
  lastWasSpace_ = true;
  afterLetter_ = false;
}

void PdfTextReader::LineBreak() {
  if (pendingHyphen_ != 0) {
    // A word hyphenated at the end of a line: its halves are one word.
    pendingHyphen_ = 0;
    return;
  }
  sink_.LineBreak();
  lastWasSpace_ = true;
  afterLetter_ = false;
}

void PdfTextReader::EndPage() {
  if (pendingAccent_) {
    PlacedGlyph accent = std::move(*pendingAccent_);
    pendingAccent_.reset();
    PlaceGlyph(accent, false);
  }
  FlushHyphen();
  sink_.ParagraphEndIfOpen();
  haveLast_ = false;
  lastWasSpace_ = true;
  afterLetter_ = false;
}

void PdfTextReader::EmitGlyphText(const std::u32string& text) {
  for (const char32_t c : text) {
    if (c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000) {
      if (!lastWasSpace_) Space();
      continue;
    }
    if ((c == '-' || c == 0xAD || c == 0x2010) && afterLetter_ && pendingHyphen_ == 0) {
      // Held back until it is known whether a line ends after it.
      pendingHyphen_ = c == 0xAD ? U'-' : c;
      lastWasSpace_ = false;
      afterLetter_ = false;
      continue;
    }
    FlushHyphen();
    lastWasSpace_ = false;
    afterLetter_ = IsLetter(c);
    // Ligatures the code page lacks come out as their letters.
    switch (c) {
      case 0xFB00: sink_.Unicode('f'), sink_.Unicode('f'); continue;
      case 0xFB01: sink_.Unicode('f'), sink_.Unicode('i'); continue;
      case 0xFB02: sink_.Unicode('f'), sink_.Unicode('l'); continue;
      case 0xFB03: sink_.Unicode('f'), sink_.Unicode('f'), sink_.Unicode('i'); continue;
      case 0xFB04: sink_.Unicode('f'), sink_.Unicode('f'), sink_.Unicode('l'); continue;
      case 0xFB05:
      case 0xFB06: sink_.Unicode('s'), sink_.Unicode('t'); continue;
      default: sink_.Unicode(c);
    }
  }
}

}  // namespace quorvan::kits::pdf

namespace quorvan::kits {

bool LooksLikePdf(Bytes bytes) {
  const std::string_view head(reinterpret_cast<const char*>(bytes.Data()),
                              std::min<std::size_t>(bytes.Size(), 1024));
  return head.find("%PDF-") != std::string_view::npos;
}

KitError ReadPdfText(Bytes document, TextSink& sink, const pdf::PdfLimits& limits) {
  const std::string_view bytes(reinterpret_cast<const char*>(document.Data()), document.Size());
  pdf::PdfDocument pdfDocument(bytes, limits);
  if (KitError error = pdfDocument.Open(); error.failed()) return error;
  if (pdfDocument.Get(pdfDocument.Catalog(), "Pages").Dict() == nullptr) {
    return KitError(KitModule::Pdf, KitStep::PdfPages, static_cast<std::uint16_t>(__LINE__));
  }
  pdf::PdfTextReader reader(pdfDocument, sink);
  reader.ReadPages();
  if (pdfDocument.failure().failed()) return pdfDocument.failure();
  if (sink.Overflowed()) {
    return KitError(KitModule::Pdf, KitStep::TextCeiling, static_cast<std::uint16_t>(__LINE__));
  }
  return KitError();
}

}  // namespace quorvan::kits
