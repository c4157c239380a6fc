#pragma once
// The few cryptographic primitives the document kits need to read encrypted
// documents: digests, RC4 and AES in CBC mode without padding. The digests
// and AES come from the system's crypto library (libcrypto on Linux, CNG's
// bcrypt on Windows; the build links one of crypto/*.cpp); RC4, which
// current libcrypto keeps only in its legacy provider, is computed here.
// Every call is self-contained; any thread.

#include <string>
#include <string_view>

namespace quorvan::kits::crypto {

enum class Digest { Md5, Sha256, Sha384, Sha512 };

// The digest of data (16, 32, 48 or 64 bytes); empty only when the crypto
// library fails.
std::string Hash(Digest digest, std::string_view data);

// data through RC4 keyed with key (1 to 256 bytes); encrypts and decrypts
// alike. An empty key gives the data back unchanged.
std::string Rc4(std::string_view key, std::string_view data);

// AES-128 or AES-256 (a key of 16 or 32 bytes) in CBC mode with a 16-byte
// iv over data whose length is a multiple of 16, with no padding added or
// removed. False (out empty) for other lengths or when the library fails.
bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out);
bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out);

}  // namespace quorvan::kits::crypto
