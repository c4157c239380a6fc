#pragma once
// The bounds the PDF reader holds one document to, so that a damaged or
// hostile file ends in a KitError instead of exhausting memory or time.
// Work is bounded by counting, never by the clock: the same file gives the
// same result on every machine.

#include <cstdint>

namespace quorvan::kits::pdf {

struct PdfLimits {
  // Objects the cross-reference may name (and the file scan may find).
  std::uint32_t maxObjects = 4u << 20;
  // Arrays and dictionaries inside one another.
  int maxNesting = 64;
  // Bytes one stream may decode to, and all streams of the document together.
  std::uint64_t maxStreamBytes = 64ull << 20;
  std::uint64_t maxDocumentBytes = 512ull << 20;
  // Content-stream operators (and operands) interpreted per document.
  std::uint64_t maxOperations = 50ull << 20;
  // Form XObjects drawn inside one another; deeper ones are skipped.
  int maxFormDepth = 12;
  // Levels of the page tree; deeper nodes are skipped.
  int maxPageTreeDepth = 64;
};

}  // namespace quorvan::kits::pdf
