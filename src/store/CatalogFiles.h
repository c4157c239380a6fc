#pragma once
// The names of the catalog's six files, the one list every part of the system
// uses (the catalog folder holds exactly these; a build writes each with a
// staging suffix first). Their layouts: docs/catalog-*.md.

#include <array>
#include <bit>

namespace quorvan::catalog_files {

// The files hold little-endian numbers, and the store maps them and reads its
// record structs in place.
static_assert(std::endian::native == std::endian::little,
              "the catalog's numbers are little-endian");

inline constexpr char kWordMap[] = "WordMap.bin";
inline constexpr char kWordPos[] = "WordPos.bin";
inline constexpr char kDictRoot[] = "DictRoot.bin";
inline constexpr char kDictWords[] = "DictWords.bin";
inline constexpr char kFileMap[] = "FileMap.bin";
inline constexpr char kFileNames[] = "FileNames.bin";

// All six, in the order in which a save's staging files replace them:
// WordMap.bin, which readers open (and lock) first, comes last.
inline constexpr std::array<const char*, 6> kAll = {kDictRoot,  kDictWords, kFileMap,
                                                    kFileNames, kWordPos,   kWordMap};

}  // namespace quorvan::catalog_files
