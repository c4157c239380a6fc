#pragma once
// The standard security handler of an encrypted PDF, opened with the empty
// user password (the password a document has when anyone may read it):
// versions 1, 2, 4 and 5 of the /Encrypt dictionary, revisions 2 to 6, RC4
// (40 to 128 bits) and AES (128 and 256 bits), crypt filters (/CF, /StmF,
// /StrF) and /EncryptMetadata. Decrypts one object's strings and streams with
// that object's key. A document whose user password is not empty, or whose
// dictionary is damaged or of a kind it does not know, does not open. Plain
// value after Open; any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kits/common/KitError.h"
#include "kits/pdf/PdfObject.h"

namespace quorvan::kits::pdf {

class PdfSecurity {
 public:
  // Reads `encrypt` (its entries already resolved) and authenticates the
  // empty user password against /U, with firstId the first string of the
  // trailer's /ID. Fails with PdfPassword when a password is needed and with
  // PdfEncrypted for another handler, an unknown version or revision, or
  // values that are missing or of the wrong size.
  static KitError Open(const PdfDict& encrypt, std::string_view firstId,
                       std::unique_ptr<PdfSecurity>& out);

  // A string of object `number` (generation `generation`), decrypted.
  std::string DecryptString(std::string_view data, std::uint32_t number,
                            std::uint32_t generation) const;
  // A stream's raw bytes, decrypted with the document's stream filter, or
  // with the crypt filter `filterName` when the stream names its own.
  std::string DecryptStream(std::string_view data, std::uint32_t number, std::uint32_t generation,
                            std::string_view filterName = {}) const;
  // False when /EncryptMetadata false leaves metadata streams in the clear.
  bool encryptsMetadata() const { return encryptMetadata_; }

 private:
  enum class Method : std::uint8_t { Identity, Rc4, Aes };

  // The file key of revisions 2 to 4 (RC4 and AES-128) and of revisions 5
  // and 6 (AES-256) into security.fileKey_, when the empty password opens it.
  static KitError RevealRc4EraKey(const PdfDict& encrypt, std::string_view firstId,
                                  std::int64_t version, std::size_t keyBytes,
                                  PdfSecurity& security);
  static KitError RevealAes256Key(const PdfDict& encrypt, std::int64_t version,
                                  PdfSecurity& security);
  std::string Decrypt(Method method, std::string_view data, std::uint32_t number,
                      std::uint32_t generation) const;
  std::string ObjectKey(Method method, std::uint32_t number, std::uint32_t generation) const;

  int revision_ = 0;
  std::string fileKey_;
  Method streams_ = Method::Rc4;
  Method strings_ = Method::Rc4;
  std::map<std::string, Method, std::less<>> filters_;  // /CF by name
  bool encryptMetadata_ = true;
};

}  // namespace quorvan::kits::pdf
