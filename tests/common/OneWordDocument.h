#pragma once
// Adds to a build a document that holds one word once, at `position`: through
// the stores of whatever has them (Catalog, EngineCore).

#include <gtest/gtest.h>

#include <cstdint>

#include "base/Result.h"
#include "store/Dictionary.h"
#include "store/FileTable.h"
#include "store/WordIndex.h"

namespace quorvan::test {

template <class Stores>
void AddOneWordDocument(Stores& stores, const char* path, const char* word,
                        std::uint32_t position) {
  FileMapRecord* record = nullptr;
  ASSERT_EQ(stores.fileTable()->Add(path, &record, nullptr), result::Ok);
  DictEntry* entry = stores.dictionary()->FindOrInsert(word, HashWord(word), true);
  ASSERT_NE(entry, nullptr);
  std::uint32_t* slots = nullptr;
  ASSERT_NE(stores.wordIndex()->AddOccurrences(record->documentId, entry->chainHead, 1, &slots),
            nullptr);
  slots[0] = position;
  entry->occurrenceCount = 1;
}

}  // namespace quorvan::test
