/*
 * Provides the two table-driven helpers the word-processor tests share. ExpectTexts loads each
 * case's bytes into a fresh WordDocument and compares its format and text. ExpectErrors checks the
 * module, the step, a nonzero location, that LastError matches, and that no text is left.
 */
#pragma once
// Table-driven checks of the word-processor kit: a document's bytes and the
// text, or the module and step of the error, that loading it must give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/wordproc/WordDocument.h"

namespace quorvan::kits::testing {

struct TextCase {
  const char* what;
  std::string bytes;
  std::string text;  // Windows-1252
};

struct ErrorCase {
  const char* what;
  std::string bytes;
  KitModule module;
  KitStep step;
};

inline void ExpectTexts(const std::vector<TextCase>& cases, WordFormat format,
                        const WordLimits& limits = {}) {
  for (const TextCase& c : cases) {
    // A new document per case, so no text or error carries over from one case to the next.
    WordDocument document(limits);
    const KitError e = document.LoadBytes(Bytes(c.bytes.data(), c.bytes.size()));
    // On failure the message splits the error code into module, hexadecimal group and decimal
    // location.
    EXPECT_TRUE(e.Ok()) << c.what << ": module " << e.Module() << " group " << std::hex << e.Group()
                        << " location " << std::dec << e.Location();
    EXPECT_EQ(document.Format(), format) << c.what;
    EXPECT_EQ(document.Text(), c.text) << c.what;
  }
}

inline void ExpectErrors(const std::vector<ErrorCase>& cases, const WordLimits& limits = {}) {
  for (const ErrorCase& c : cases) {
    WordDocument document(limits);
    const KitError e = document.LoadBytes(Bytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(e.Module(), static_cast<unsigned>(c.module)) << c.what;
    EXPECT_EQ(e.Step(), c.step) << c.what << ": group " << std::hex << e.Group();
    EXPECT_NE(e.Location(), 0u) << c.what;
    EXPECT_EQ(document.LastError(), e) << c.what;
    EXPECT_TRUE(document.Text().empty()) << c.what;
  }
}

}  // namespace quorvan::kits::testing
