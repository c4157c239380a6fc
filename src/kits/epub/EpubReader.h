#pragma once
// Reads an EPUB book's container: the ZIP archive, META-INF/container.xml and
// the package document (OPF) it names, whose manifest maps item ids to files
// (hrefs relative to the package document's folder, percent-encoded) and
// whose spine lists the content documents in reading order. Hands the
// caller the book's titles and creators from the package metadata, then the
// bytes of each content document as stored (XHTML or HTML, whatever its
// encoding; the caller reads the markup), one at a time in spine order.
//
// A book zipped together with its folder (every member under "epub/", say)
// is read from that folder, as its container's place says.
//
// Spine items marked linear="no" (notes, pop-ups) are read in their place in
// the spine too: their words belong to the book. A spine item the manifest
// lacks, whose file is missing, or that is not markup (an image) is passed
// over; the rest of the book is still read.
//
// Fails with a KitError of module Epub for a damaged archive, a missing
// container or package document, content documents named in
// META-INF/encryption.xml (copy protection; fonts obfuscated the standard way
// do not count), or a book beyond EpubLimits. What was handed to the reader
// before the failure stays handed. Never reads past the bytes it is given.
// Any thread; one call per book.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"

namespace quorvan::kits {

struct EpubLimits {
  std::size_t maxMembers = 100000;               // files in the archive
  std::size_t maxSpineItems = 100000;            // content documents in reading order
  std::uint64_t maxContentBytes = 256ull << 20;  // the unpacked package document and content
  unsigned maxXmlDepth = 256;                    // element nesting in the container and package
};

class EpubContentReader {
 public:
  virtual ~EpubContentReader() = default;
  // A title or creator of the book, UTF-8, in the order the metadata gives them.
  virtual void Metadata(std::string_view text) = 0;
  // A content document: its path in the archive and its bytes.
  virtual void ContentDocument(std::string_view path, std::string_view bytes) = 0;
};

KitError ReadEpub(Bytes archive, EpubContentReader& reader, const EpubLimits& limits = {});

namespace epub {
// The archive path an href names from the folder `base` ("OEBPS/" or ""):
// the fragment and query dropped, %XX sequences decoded, "." and ".."
// steps resolved. Empty when it climbs above the archive root, is absolute
// or names another scheme ("http:").
std::string ResolveHref(std::string_view base, std::string_view href);
}  // namespace epub

}  // namespace quorvan::kits
