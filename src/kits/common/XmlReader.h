#pragma once
// A small streaming (pull) XML reader for the documents inside office
// containers: elements, attributes, character data, the five predefined
// entities and numeric character references, CDATA sections, comments and
// processing instructions. It reads UTF-8 only (a UTF-8 byte-order mark is
// skipped; UTF-16 is refused) and refuses any DOCTYPE, so no entity is ever
// expanded beyond the five fixed ones. Element nesting is held to a depth
// limit; end tags must match their start tags. Names are returned as written
// (prefix included): the office formats use fixed prefixes.
//
// Next() returns one event at a time; the views it hands out (Name, Text,
// attribute names and values) stay valid until the following Next(). Borrows
// the document text, which must outlive the reader. One reader per thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kits/common/KitError.h"

namespace quorvan::kits {

struct XmlAttribute {
  std::string_view name;
  std::string_view value;  // entities and character references decoded
};

class XmlReader {
 public:
  enum class Event { StartElement, EndElement, Text, End, Error };

  static constexpr unsigned kDefaultMaxDepth = 256;

  explicit XmlReader(std::string_view document, unsigned maxDepth = kDefaultMaxDepth);

  // The next event. An empty element <a/> gives StartElement then
  // EndElement. After End or Error every further call returns the same.
  Event Next();

  // Right after a StartElement: reads past that element's content and end
  // tag, returning EndElement (or Error) as Next would at its end.
  Event SkipElement();

  // Qualified name of the element of a StartElement or EndElement event.
  std::string_view Name() const { return name_; }
  // Character data of a Text event (decoded; CDATA verbatim), UTF-8.
  std::string_view Text() const { return text_; }
  // Attributes of a StartElement event, in document order.
  const std::vector<XmlAttribute>& Attributes() const { return attributes_; }
  // The value of the attribute of that qualified name, or def when absent.
  std::string_view Attribute(std::string_view name, std::string_view def = {}) const;
  // Number of elements open after this event (a StartElement counts itself).
  std::size_t Depth() const { return open_.size(); }

  // Why Next returned Error.
  KitError Error() const { return error_; }
  // Byte offset in the document where reading stopped (for diagnostics).
  std::size_t Offset() const { return pos_; }

 private:
  Event Fail(KitError error);
  Event ReadMarkup();
  Event ReadStartTag();
  Event ReadEndTag();
  Event ReadText();
  bool SkipPast(std::string_view terminator);
  std::string_view ReadName();
  void SkipSpace();
  // Decodes raw (entities, references; attribute whitespace when attribute)
  // into out and returns a view of the decoded text, or fails.
  bool Decode(std::string_view raw, bool attribute, std::string& out, std::string_view& view);

  std::string_view doc_;
  std::size_t pos_ = 0;
  unsigned maxDepth_;
  std::vector<std::string_view> open_;
  bool pendingEnd_ = false;  // the last start tag was empty: its end comes next
  bool rootClosed_ = false;
  bool done_ = false;
  std::string_view name_;
  std::string_view text_;
  std::string textBuffer_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::string> attributeBuffers_;
  struct RawAttribute {
    std::string_view name, value;
  };
  std::vector<RawAttribute> rawAttributes_;
  KitError error_;
};

}  // namespace quorvan::kits
