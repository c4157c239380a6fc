// The kits' digests and AES through libcrypto's EVP interface (the default
// provider holds all of them).

#include <openssl/evp.h>

#include <memory>

#include "kits/common/Crypto.h"
#include "kits/common/crypto/CryptoBackend.h"

namespace quorvan::kits::crypto {

namespace {

// Values outside the enum give nullptr.
const EVP_MD* DigestOf(Digest digest) {
  switch (digest) {
    case Digest::Md5: return EVP_md5();
    case Digest::Sha256: return EVP_sha256();
    case Digest::Sha384: return EVP_sha384();
    case Digest::Sha512: return EVP_sha512();
  }
  return nullptr;
}

// The deleter lets unique_ptr free the context on every return path.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

// EVP_MAX_MD_SIZE bounds every digest's output, and size reports the real length, such as 16 for
// Md5. Any failure returns an empty string.
std::string Hash(Digest digest, std::string_view data) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), value, &size, DigestOf(digest), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(value), size);
}

namespace backend {

bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out) {
  // A 16-byte key selects AES-128 and any other length AES-256; the backend contract allows only
  // 16 or 32.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_CipherInit_ex(context.get(), cipher, nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    return false;
  }
  std::string result(data.size(), '\0');
  int written = 0, last = 0;
  // With padding off, Final adds nothing for whole blocks, so written plus last must equal the
  // input size; otherwise out stays untouched.
  if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(result.data()), &written,
                       reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(result.data()) + written,
                         &last) != 1 ||
      static_cast<std::size_t>(written + last) != data.size()) {
    return false;
  }
  out = std::move(result);
  return true;
}

}  // namespace backend

}  // namespace quorvan::kits::crypto
