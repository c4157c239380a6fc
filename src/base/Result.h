#pragma once
// The engine's result codes. Every operation returns a 32-bit signed result:
// 0 for success, negative for failure; callers test the sign. The codes reach
// script clients unchanged as the results of the component's methods.
//
// This header is a leaf of the bottom layer: it includes nothing but
// <cstdint>, so every layer may use it.

#include <cstdint>

namespace quorvan {

using Result = std::int32_t;

namespace result {

inline constexpr Result Ok = 0;
// A block of the file table could not be allocated.
inline constexpr Result OutOfMemory = static_cast<Result>(0xEBBB0001u);
// A catalog file is not open, or an append had no data (a file table entry without
// a path too); a search with no query set up.
inline constexpr Result NotReady = static_cast<Result>(0xEBBB0002u);
// A catalog file yielded fewer bytes than a block.
inline constexpr Result ReadFailed = static_cast<Result>(0xEBBB0003u);
// A block could not be written to a catalog file.
inline constexpr Result WriteFailed = static_cast<Result>(0xEBBB0004u);
// An operation that needs an initialised engine was called before a successful Init
// (also Save after Init for searching).
inline constexpr Result NotInitialised = static_cast<Result>(0xEBBB0005u);
// Query setup without query text.
inline constexpr Result EmptyQuery = static_cast<Result>(0xEBBB0006u);
// Query setup: a required word is not in the dictionary.
inline constexpr Result WordNotFound = static_cast<Result>(0xEBBB0007u);
// The word index files cannot be opened, created or mapped (another engine holds them).
inline constexpr Result CatalogUnavailable = static_cast<Result>(0xEBBB0008u);
// Query setup: no word that is both required and found in the dictionary.
inline constexpr Result NoSearchWord = static_cast<Result>(0xEBBB0009u);

inline constexpr bool Failed(Result r) { return r < 0; }

}  // namespace result
}  // namespace quorvan
