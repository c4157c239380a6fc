/*
 * Holds the kits crypto helpers to published test vectors. The digests are checked on "abc" and on
 * the empty string, RC4 is checked in both directions, and AES-CBC is checked at two key sizes,
 * along with refused input sizes. FromHex and ToHex convert between raw bytes and lower-case hex,
 * so the expected values can be written as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "kits/common/Crypto.h"

namespace quorvan::kits::crypto {
namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  // The loop needs two digits per step, so a trailing odd digit is dropped: "abc" gives the single
  // byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    // The high nibble comes first, so the byte 0x9a becomes "9a".
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The published test vectors, so that each platform's library is held to the
// same answers.
TEST(Crypto, DigestsGiveThePublishedValues) {
  EXPECT_EQ(ToHex(Hash(Digest::Md5, "abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(ToHex(Hash(Digest::Sha256, "abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Hash(Digest::Sha384, "abc")),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358bae"
            "ca134c825a7");
  EXPECT_EQ(ToHex(Hash(Digest::Sha512, "abc")),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3"
            "c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(ToHex(Hash(Digest::Md5, "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Crypto, Rc4GivesThePublishedKeyStreamBothWays) {
  EXPECT_EQ(ToHex(Rc4("Key", "Plaintext")), "bbf316e8d940af0ad3");
  EXPECT_EQ(ToHex(Rc4("Wiki", "pedia")), "1021bf0420");
  // RC4 is its own inverse, so running the cipher text through the same key gives the plain text
  // back.
  EXPECT_EQ(Rc4("Key", FromHex("bbf316e8d940af0ad3")), "Plaintext");
  // An empty key returns the input unchanged.
  EXPECT_EQ(Rc4("", "as it was"), "as it was");
}

TEST(Crypto, AesCbcGivesThePublishedBlocksAndRefusesOtherSizes) {
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain =
      FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  struct Case {
    const char* key;
    const char* cipher;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
  };
  for (const Case& c : cases) {
    std::string out;
    // ASSERT ends the test at the first failing case, so a stale output is never compared.
    ASSERT_TRUE(AesCbcEncrypt(FromHex(c.key), iv, plain, out)) << c.key;
    // Here 32 bytes of plain text give 64 hex digits of cipher text, which is two blocks with no
    // padding block added.
    EXPECT_EQ(ToHex(out), c.cipher);
    ASSERT_TRUE(AesCbcDecrypt(FromHex(c.key), iv, FromHex(c.cipher), out)) << c.key;
    EXPECT_EQ(out, plain);
  }
  const std::string key(16, 'k');
  // The output is preset so the next line shows that empty cipher text clears it.
  std::string out = "stale";
  EXPECT_TRUE(AesCbcDecrypt(key, iv, "", out));
  EXPECT_EQ(out, "");
  // A 24-byte key, an 8-byte IV and a 20-byte input (not a multiple of 16) are each refused.
  EXPECT_FALSE(AesCbcDecrypt(std::string(24, 'k'), iv, plain, out));
  EXPECT_FALSE(AesCbcDecrypt(key, iv.substr(0, 8), plain, out));
  EXPECT_FALSE(AesCbcDecrypt(key, iv, plain.substr(0, 20), out));
  // The output is still empty, so none of the refused calls wrote a partial result.
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace quorvan::kits::crypto
