// The kits' digests and AES through Windows' CNG (bcrypt), which every
// supported Windows (and Wine) has; no library ships with the component.

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "kits/common/Crypto.h"
#include "kits/common/crypto/CryptoBackend.h"

namespace quorvan::kits::crypto {

namespace {

// NTSTATUS values for success and information are non-negative; warnings and errors have the high
// bit set and so test negative.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// An algorithm provider opened for one call and closed after it.
class Provider {
 public:
  // On failure the handle is reset to nullptr, which callers check through get() and which keeps
  // the destructor from closing a handle that was never opened.
  explicit Provider(LPCWSTR algorithm) {
    if (!Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0))) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  // Copying is deleted so that each handle is closed exactly once.
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

LPCWSTR AlgorithmOf(Digest digest) {
  switch (digest) {
    case Digest::Md5: return BCRYPT_MD5_ALGORITHM;
    case Digest::Sha256: return BCRYPT_SHA256_ALGORITHM;
    case Digest::Sha384: return BCRYPT_SHA384_ALGORITHM;
    case Digest::Sha512: return BCRYPT_SHA512_ALGORITHM;
  }
  // Reached only for a value outside the enum.
  return BCRYPT_SHA256_ALGORITHM;
}

// The buffer must match the digest's length exactly, because BCryptFinishHash is given its size.
std::size_t SizeOf(Digest digest) {
  switch (digest) {
    case Digest::Md5: return 16;
    case Digest::Sha256: return 32;
    case Digest::Sha384: return 48;
    case Digest::Sha512: return 64;
  }
  return 32;
}

}  // namespace

// A provider is opened and closed on each call. Any failing step returns an empty string. The
// input is copied because BCryptHashData takes a non-const pointer.
std::string Hash(Digest digest, std::string_view data) {
  Provider provider(AlgorithmOf(digest));
  if (provider.get() == nullptr) return {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!Succeeded(BCryptCreateHash(provider.get(), &hash, nullptr, 0, nullptr, 0, 0))) return {};
  std::string input(data);
  std::string value(SizeOf(digest), '\0');
  const bool ok = Succeeded(BCryptHashData(hash, reinterpret_cast<PUCHAR>(input.data()),
                                           static_cast<ULONG>(input.size()), 0)) &&
                  Succeeded(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(value.data()),
                                             static_cast<ULONG>(value.size()), 0));
  BCryptDestroyHash(hash);
  return ok ? value : std::string();
}

namespace backend {

bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out) {
  Provider aes(BCRYPT_AES_ALGORITHM);
  if (aes.get() == nullptr) return false;
  // Copied into a writable array because BCryptSetProperty takes a non-const pointer; sizeof
  // counts the terminating null character as well.
  wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
  if (!Succeeded(BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode),
                                   sizeof mode, 0))) {
    return false;
  }
  std::string keyBytes(key);
  BCRYPT_KEY_HANDLE keyHandle = nullptr;
  if (!Succeeded(BCryptGenerateSymmetricKey(aes.get(), &keyHandle, nullptr, 0,
                                            reinterpret_cast<PUCHAR>(keyBytes.data()),
                                            static_cast<ULONG>(keyBytes.size()), 0))) {
    return false;
  }
  std::string input(data);
  std::string chain(iv);  // CNG updates the IV it is given
  // Without padding, CBC output is exactly as long as the input, so the buffer is sized to the
  // data.
  std::string result(data.size(), '\0');
  ULONG written = 0;
  const auto in = reinterpret_cast<PUCHAR>(input.data());
  const auto inSize = static_cast<ULONG>(input.size());
  const auto ivBytes = reinterpret_cast<PUCHAR>(chain.data());
  const auto outBytes = reinterpret_cast<PUCHAR>(result.data());
  const auto outSize = static_cast<ULONG>(result.size());
  // The IV length of 16 is the AES block size. The key handle is destroyed whether the call
  // succeeds or fails.
  const NTSTATUS status = encrypt ? BCryptEncrypt(keyHandle, in, inSize, nullptr, ivBytes, 16,
                                                  outBytes, outSize, &written, 0)
                                  : BCryptDecrypt(keyHandle, in, inSize, nullptr, ivBytes, 16,
                                                  outBytes, outSize, &written, 0);
  BCryptDestroyKey(keyHandle);
  // On failure, or a byte count other than the input length, out is left untouched.
  if (!Succeeded(status) || written != data.size()) return false;
  out = std::move(result);
  return true;
}

}  // namespace backend

}  // namespace quorvan::kits::crypto
