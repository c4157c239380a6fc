// The platform-neutral part of the kits' crypto: RC4, and the checks of
// AES's arguments before the platform's library sees them.

#include "kits/common/Crypto.h"

#include <cstdint>
#include <utility>

#include "kits/common/crypto/CryptoBackend.h"

namespace quorvan::kits::crypto {

namespace {

// Lengths are checked before the platform library is called. Empty data succeeds without calling
// it, and a result whose length differs from the input is discarded, since no padding is added or
// removed.
bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out) {
  out.clear();
  if ((key.size() != 16 && key.size() != 32) || iv.size() != 16 || data.size() % 16 != 0) {
    return false;
  }
  if (data.empty()) return true;
  if (backend::AesCbc(encrypt, key, iv, data, out) && out.size() == data.size()) return true;
  out.clear();
  return false;
}

}  // namespace

bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out) {
  return AesCbc(true, key, iv, data, out);
}

bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                   std::string& out) {
  return AesCbc(false, key, iv, data, out);
}

// Keys of 1 to 256 bytes are scheduled. The keystream is XORed into a copy of data, so the same
// call both encrypts and decrypts.
std::string Rc4(std::string_view key, std::string_view data) {
  if (key.empty() || key.size() > 256) return std::string(data);
  std::uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The key repeats over the 256 schedule steps: a 5-byte key supplies its byte i % 5 at step i.
    j = static_cast<std::uint8_t>(j + state[i] + static_cast<std::uint8_t>(key[i % key.size()]));
    std::swap(state[i], state[j]);
  }
  std::string out(data);
  std::uint8_t x = 0, y = 0;
  for (char& c : out) {
    x = static_cast<std::uint8_t>(x + 1);
    // Each output byte first advances x and y and swaps their entries. It then XORs the state
    // entry found at the sum of those two entries.
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^
                          state[static_cast<std::uint8_t>(state[x] + state[y])]);
  }
  return out;
}

}  // namespace quorvan::kits::crypto
