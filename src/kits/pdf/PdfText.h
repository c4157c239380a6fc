#pragma once
// Interprets the content streams of a document's pages for their text (see
// PdfReader.h for what comes out). Holds the graphics and text state of the
// page being read, the fonts met so far and the count of operations done.
// One reader per document; one thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kits/common/TextSink.h"
#include "kits/pdf/PdfDocument.h"
#include "kits/pdf/PdfFont.h"

namespace quorvan::kits::pdf {

// An affine matrix [a b c d e f] as PDF writes them.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this × other: first this transformation, then other.
  Matrix Then(const Matrix& other) const;
};

class PdfTextReader {
 public:
  PdfTextReader(PdfDocument& document, TextSink& sink) : document_(document), sink_(sink) {}

  // Every page of the catalog's page tree, in order. The document's failure
  // (a limit passed) ends the walk; the caller reads it from the document.
  void ReadPages();

 private:
  struct TextState {
    const PdfFont* font = nullptr;
    double size = 0;
    double charSpacing = 0, wordSpacing = 0, scale = 1, leading = 0, rise = 0;
  };
  struct GraphicsState {
    Matrix ctm;
    TextState text;
  };

  void WalkPageTree(const PdfObject& node, const PdfObject& inheritedResources, int depth);
  void ReadPage(const PdfDict& page, const PdfObject& resources);
  void RunContent(std::string_view content, const PdfObject& resources, int formDepth);
  void RunOperator(const std::string& op, std::vector<PdfObject>& operands,
                   const PdfObject& resources, int formDepth);
  void DrawXObject(const PdfObject& name, const PdfObject& resources, int formDepth);
  const PdfFont* FontNamed(const PdfObject& name, const PdfObject& resources);
  void ShowText(const std::string& bytes);
  void ShowTextArray(const PdfArray& items);
  // A glyph placed on the page, in device space.
  struct PlacedGlyph {
    std::u32string text;
    double x = 0, y = 0;        // its origin
    double endX = 0, endY = 0;  // its origin moved by its advance
    double size = 0;
    double dirX = 1, dirY = 0;  // the direction the text runs
  };
  // Writes a glyph's text with the break its position from the last glyph
  // calls for; a spacing accent waits (if it may) for the letter it may be
  // set over.
  void PlaceGlyph(const PlacedGlyph& glyph, bool mayHoldAccent = true);
  void EmitGlyphText(const std::u32string& text);
  // The breaks between words, lines and pages; a hyphen held back after a
  // letter is dropped at a line end (the word goes on) and written otherwise.
  void Space();
  void LineBreak();
  void EndPage();
  void FlushHyphen();
  void NextLine(double tx, double ty);
  bool Count(std::uint64_t operations);

  PdfDocument& document_;
  TextSink& sink_;
  std::uint64_t operations_ = 0;
  struct CachedFont {
    PdfObject object;
    std::unique_ptr<PdfFont> font;
  };
  std::map<std::pair<std::uint32_t, const void*>, CachedFont> fonts_;
  std::unique_ptr<PdfFont> noFont_;
  std::unordered_set<std::uint32_t> visitedNodes_;

  GraphicsState state_;
  std::vector<GraphicsState> stack_;
  Matrix textMatrix_, lineMatrix_;
  // Where the last glyph shown ended, in device space, and how it ran.
  bool haveLast_ = false;
  double lastX_ = 0, lastY_ = 0, lastSize_ = 0;
  double lastDirX_ = 1, lastDirY_ = 0;
  bool lastWasSpace_ = true;
  bool afterLetter_ = false;
  char32_t pendingHyphen_ = 0;
  std::optional<PlacedGlyph> pendingAccent_;
  std::vector<PdfGlyph> glyphs_;
};

}  // namespace quorvan::kits::pdf
