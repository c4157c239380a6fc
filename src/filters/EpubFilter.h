#pragma once
// The filter for EPUB books ("@epub"): the EPUB kit (src/kits/epub) finds the
// book's content documents in reading order, and each is read by the HTML
// reading rules (HtmlMarkupReader) into the catalog's Windows-1252 text,
// after the book's titles and creators from its package metadata, as the
// HTML filter indexes a page's title. A document is decoded from UTF-8 (or
// UTF-16 after a byte-order mark) unless its XML declaration or a <meta> tag
// names another charset, whose bytes are then kept, as the HTML filter does.
//
// A book is made by tools, not typed by hand, so the reading rules' options
// are on: script and style text is left out, inline tags (<span>, <em>, <a>,
// ...) do not split the words they sit in (a drop capital), numeric
// character references give their character, and an image's description
// (alt) is read as words of their own. A blank separates the
// documents. A book the kit cannot read (damaged, copy-protected, past the
// kit's limits) is logged and indexed without words (KitTextFilter).

#include <string>
#include <string_view>

#include "filters/KitTextFilter.h"

namespace quorvan {

class EpubFilter : public KitTextFilter {
 public:
  EpubFilter() : KitTextFilter("EPUB reader", kits::KitModule::Epub) {}

  // Whether a content document that starts with `head` is decoded as Unicode
  // text: it starts with a byte-order mark, or declares UTF-8, UTF-16 or no
  // encoding in its XML declaration, or failing one, in a <meta> tag.
  static bool DecodesDocument(std::string_view head);
  // The text of the book `document` into `text` (appended), as the filter
  // delivers it before blanking control bytes; the kit's failure, if any.
  static kits::KitError ReadBookText(kits::Bytes document, std::string& text);

 private:
  kits::KitError ReadText(kits::Bytes document, std::string& text) override;
};

}  // namespace quorvan
