#pragma once
// The HTML reading rules: the text of a page held in memory, with its markup
// removed, delivered in pieces as the caller asks for it. Every tag and every
// comment becomes one blank, the named entities of a fixed table become their
// single byte, any other entity becomes a blank, an '&' that starts no entity
// (no ';' within the 20 bytes after it) stays, and bytes below 0x20 become
// blanks. The page's bytes are taken as they are (the caller decodes Unicode
// text first), so the output is never longer than the page.
//
// These are the rules of the HTML filter. A reader of pages made by tools
// rather than by hand (the content documents of an e-book) may turn on three
// further rules (Rules): the text of <script> and <style> elements is left
// out; only tags that end a run of text (a paragraph, a heading, a line break,
// an image, a table cell, ...) give a blank, while inline ones (<span>, <em>,
// <a>, ...) join the text on either side; and numeric character references
// give their Windows-1252 byte; and an image's description (alt) is read,
// a word break before and after it. Not shared between threads.

#include <cstddef>
#include <cstdint>

namespace quorvan {

class HtmlMarkupReader {
 public:
  struct Rules {
    bool skipsScriptAndStyle = false;
    bool breaksOnlyAtBlockTags = false;
    bool decodesCharacterReferences = false;
    // An image's description (its alt attribute) is read as words of their own.
    bool readsImageDescriptions = false;
  };

  HtmlMarkupReader() = default;
  explicit HtmlMarkupReader(Rules rules) : rules_(rules) {}

  // Back to the start of a page.
  void Restart();
  // Delivers up to `maxBytes` bytes of the text of the page `data` (the same
  // bytes on every call for one page), from where the previous call ended.
  // Returns how many; 0 at the end of the page.
  std::int32_t Read(const unsigned char* data, std::uint32_t length, char* out,
                    std::int32_t maxBytes);

  // The byte an entity name stands for, or a blank for a name not in the table.
  static char EntityByte(const char* name, std::size_t length);

 private:
  // At the '>' that ends the tag opened at tagStart_: whether it gives a
  // blank, and whether the raw text of a script or style element follows.
  bool TagBreaksWords(const unsigned char* data, std::uint32_t close);
  // Notes the alt attribute of the <img> tag in [tagStart_, close) for delivery.
  void NoteImageDescription(const unsigned char* data, std::uint32_t close);
  // Where the text of the script or style element that has just opened at
  // `from` ends: at its end tag, or at the end of the page.
  std::uint32_t SkipRawText(const unsigned char* data, std::uint32_t length, std::uint32_t from);
  // At the '&' at `at`: puts the byte of the entity it starts (the '&'
  // itself when it starts none) at *byte, and returns where the text goes on.
  std::uint32_t ReadEntity(const unsigned char* data, std::uint32_t length, std::uint32_t at,
                           char* byte) const;
  // The byte of the character reference "&#...;" whose ';' is at `semicolon`.
  static char CharacterReferenceByte(const unsigned char* digits, std::uint32_t count);

  Rules rules_;
  std::uint32_t position_ = 0;  // next byte to examine
  std::uint32_t tagStart_ = 0;  // the byte after the '<' of the open tag
  bool inTag_ = false;
  bool inComment_ = false;
  const char* rawTextEnd_ = nullptr;   // "script" or "style" while its text is skipped
  std::uint32_t descriptionFrom_ = 0;  // an image description's bytes still to deliver
  std::uint32_t descriptionTo_ = 0;
  bool blankAfterDescription_ = false;
  // The first '&' at or after the text being read (the page's length when
  // there is none), once looked for on this page.
  std::uint32_t nextAmpersand_ = 0;
  bool nextAmpersandKnown_ = false;
};

}  // namespace quorvan
