/*
 * Computes the SHA-256 of a byte string and formats the 32-byte digest as 64 hex digits. Any
 * failing step gives an empty string. On Windows the handles are released in reverse order of
 * creation, whatever the outcome. On POSIX a single EVP_Digest call does the work.
 */
#include "Sha256.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace quorvan::test {

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[32];
#ifdef _WIN32
  // The create/hash/finish sequence: the one-call form is missing from some
  // of the system's import libraries.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  NTSTATUS status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  if (status == 0) {
    status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                            static_cast<ULONG>(bytes.size()), 0);
    if (status == 0) status = BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  // The status holds the first failing step, because each later step runs only after a success.
  if (status != 0) return {};
#else
  unsigned int length = 0;
  // The length is also checked, so a digest shorter than 32 bytes is never formatted.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length != sizeof digest) {
    return {};
  }
#endif
  std::string hex;
  char pair[3];
  for (unsigned char b : digest) {
    // Each byte gives two digits, and the three-byte buffer leaves room for the terminator. For
    // example, 0x0a becomes "0a".
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

}  // namespace quorvan::test
