#include "kits/pdf/PdfSecurity.h"

#include <algorithm>

#include "kits/common/Crypto.h"

namespace quorvan::kits::pdf {

namespace {

KitError SecurityFail(KitStep step, unsigned line) {
  return KitError(KitModule::Pdf, step, static_cast<std::uint16_t>(line));
}
#define SECURITY_FAIL(step) SecurityFail(KitStep::step, __LINE__)

// The bytes an empty password is padded with (all 32 of them) in revisions 2 to 4.
constexpr char kPadding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
constexpr std::string_view kPaddingBytes(kPadding, 32);

std::string LittleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

const PdfObject* StringEntry(const PdfDict& dict, std::string_view key) {
  const PdfObject* value = dict.Find(key);
  return value != nullptr && value->Is(PdfType::String) ? value : nullptr;
}

// The hash of revision 6 (and, with `revision` 5, the plain SHA-256 of
// revision 5) of an empty password with an 8-byte salt, for the user.
std::string PasswordHash(int revision, std::string_view salt) {
  std::string k = crypto::Hash(crypto::Digest::Sha256, salt);
  if (revision == 5 || k.size() != 32) return k;
  for (int round = 0;; ++round) {
    // The empty password and empty user data leave K alone in each repeat.
    std::string repeated;
    for (int i = 0; i < 64; ++i) repeated += k;
    std::string e;
    if (!crypto::AesCbcEncrypt(std::string_view(k).substr(0, 16),
                               std::string_view(k).substr(16, 16), repeated, e)) {
      return {};
    }
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[i]);
    static constexpr crypto::Digest kNext[] = {crypto::Digest::Sha256, crypto::Digest::Sha384,
                                               crypto::Digest::Sha512};
    k = crypto::Hash(kNext[sum % 3], e);
    if (k.size() < 32) return {};
    const unsigned last = static_cast<unsigned char>(e.back());
    if (round + 1 >= 64 && last <= static_cast<unsigned>(round + 1 - 32)) break;
  }
  return k.substr(0, 32);
}

}  // namespace

KitError PdfSecurity::Open(const PdfDict& encrypt, std::string_view firstId,
                           std::unique_ptr<PdfSecurity>& out) {
  out.reset();
  const PdfObject* filter = encrypt.Find("Filter");
  if (filter == nullptr || !filter->IsName("Standard")) return SECURITY_FAIL(PdfEncrypted);
  auto security = std::make_unique<PdfSecurity>();
  const std::int64_t version = IntegerOf(encrypt.Find("V"), 0, 0, 5);
  const std::int64_t revision = IntegerOf(encrypt.Find("R"), -1, 2, 6);
  if (revision < 0 || (version != 1 && version != 2 && version != 4 && version != 5)) {
    return SECURITY_FAIL(PdfEncrypted);
  }
  security->revision_ = static_cast<int>(revision);
  if (const PdfObject* metadata = encrypt.Find("EncryptMetadata");
      metadata != nullptr && metadata->Is(PdfType::Bool)) {
    security->encryptMetadata_ = metadata->boolean;
  }

  // The key length in bytes: 5 for version 1, /Length bits for version 2,
  // 16 for crypt filters of version 4, 32 for version 5.
  std::size_t keyBytes = 5;
  const PdfObject* length = encrypt.Find("Length");
  if (version == 2) {
    const std::int64_t bits = length != nullptr ? IntegerOf(length, -1, 40, 128) : 40;
    if (bits < 0 || bits % 8 != 0) return SECURITY_FAIL(PdfEncrypted);
    keyBytes = static_cast<std::size_t>(bits / 8);
  } else if (version == 4) {
    // Producers write this length in bits or in bytes; the crypt filters'
    // methods take 128 bits when it says neither.
    const std::int64_t given = IntegerOf(length, 128, 0, 4096);
    keyBytes = given >= 40 && given <= 128 && given % 8 == 0 ? static_cast<std::size_t>(given / 8)
               : given >= 5 && given <= 16                   ? static_cast<std::size_t>(given)
                                                             : 16;
  } else if (version == 5) {
    keyBytes = 32;
  }
  if (version == 4 || version == 5) {
    // Crypt filters: each named method; streams and strings name theirs.
    const PdfObject* filters = encrypt.Find("CF");
    if (filters != nullptr && filters->Dict() != nullptr) {
      for (const auto& [name, entry] : filters->Dict()->Entries()) {
        const PdfObject* method = entry.Dict() ? entry.Dict()->Find("CFM") : nullptr;
        if (method == nullptr || method->IsName("None")) {
          security->filters_[name] = Method::Identity;
        } else if (method->IsName("V2") && version == 4) {
          security->filters_[name] = Method::Rc4;
        } else if ((method->IsName("AESV2") && version == 4) ||
                   (method->IsName("AESV3") && version == 5)) {
          security->filters_[name] = Method::Aes;
        } else {
          return SECURITY_FAIL(PdfEncrypted);
        }
      }
    }
    security->filters_["Identity"] = Method::Identity;
    auto methodOf = [&security, &encrypt](std::string_view key, Method& method) {
      const PdfObject* name = encrypt.Find(key);
      if (name == nullptr) {
        method = Method::Identity;
        return true;
      }
      if (!name->Is(PdfType::Name)) return false;
      const auto found = security->filters_.find(name->text);
      if (found == security->filters_.end()) return false;
      method = found->second;
      return true;
    };
    if (!methodOf("StmF", security->streams_) || !methodOf("StrF", security->strings_)) {
      return SECURITY_FAIL(PdfEncrypted);
    }
  }

  const KitError keyed = revision <= 4
                             ? RevealRc4EraKey(encrypt, firstId, version, keyBytes, *security)
                             : RevealAes256Key(encrypt, version, *security);
  if (keyed.failed()) return keyed;
  if (version <= 2) security->streams_ = security->strings_ = Method::Rc4;
  out = std::move(security);
  return KitError();
}

KitError PdfSecurity::RevealRc4EraKey(const PdfDict& encrypt, std::string_view firstId,
                                      std::int64_t version, std::size_t keyBytes,
                                      PdfSecurity& security) {
  const PdfObject* owner = StringEntry(encrypt, "O");
  const PdfObject* user = StringEntry(encrypt, "U");
  if (version == 5 || owner == nullptr || user == nullptr || owner->text.size() < 32 ||
      user->text.size() < 32) {
    return SECURITY_FAIL(PdfEncrypted);
  }
  // The key: MD5 of the padded password, /O, /P, the first /ID (and, for
  // metadata in the clear, four 0xFF), hashed 50 times more from revision 3.
  const std::int64_t permissions = IntegerOf(encrypt.Find("P"), 0, INT32_MIN, UINT32_MAX);
  std::string material(kPaddingBytes);
  material += owner->text.substr(0, 32);
  material += LittleEndian(static_cast<std::uint32_t>(permissions), 4);
  material += firstId;
  if (security.revision_ >= 4 && !security.encryptMetadata_) material += "\xFF\xFF\xFF\xFF";
  std::string key = crypto::Hash(crypto::Digest::Md5, material);
  if (key.size() != 16) return SECURITY_FAIL(PdfEncrypted);
  if (security.revision_ >= 3) {
    for (int i = 0; i < 50; ++i) key = crypto::Hash(crypto::Digest::Md5, key.substr(0, keyBytes));
  }
  key.resize(keyBytes);
  // The empty password opens the document when /U is what that key makes:
  // the padding under RC4 (revision 2), or MD5 of the padding and /ID under
  // twenty rounds of RC4 with the key's bytes XORed with the round.
  bool opens = false;
  if (security.revision_ == 2) {
    opens = crypto::Rc4(key, kPaddingBytes) == std::string_view(user->text).substr(0, 32);
  } else {
    std::string check = crypto::Rc4(
        key, crypto::Hash(crypto::Digest::Md5, std::string(kPaddingBytes) + std::string(firstId)));
    for (char round = 1; round <= 19; ++round) {
      std::string roundKey = key;
      for (char& c : roundKey) c = static_cast<char>(c ^ round);
      check = crypto::Rc4(roundKey, check);
    }
    opens = check.size() == 16 && check == std::string_view(user->text).substr(0, 16);
  }
  if (!opens) return SECURITY_FAIL(PdfPassword);
  security.fileKey_ = std::move(key);
  return KitError();
}

KitError PdfSecurity::RevealAes256Key(const PdfDict& encrypt, std::int64_t version,
                                      PdfSecurity& security) {
  // /U is a hash, a validation salt and a key salt; /UE the file key,
  // encrypted with the hash of the key salt.
  const PdfObject* user = StringEntry(encrypt, "U");
  const PdfObject* userKey = StringEntry(encrypt, "UE");
  if (version != 5 || user == nullptr || user->text.size() < 48 || userKey == nullptr ||
      userKey->text.size() < 32) {
    return SECURITY_FAIL(PdfEncrypted);
  }
  const std::string_view u(user->text);
  const std::string check = PasswordHash(security.revision_, u.substr(32, 8));
  if (check.size() != 32) return SECURITY_FAIL(PdfEncrypted);
  if (check != u.substr(0, 32)) return SECURITY_FAIL(PdfPassword);
  const std::string intermediate = PasswordHash(security.revision_, u.substr(40, 8));
  if (intermediate.size() != 32 ||
      !crypto::AesCbcDecrypt(intermediate, std::string(16, '\0'),
                             std::string_view(userKey->text).substr(0, 32), security.fileKey_)) {
    return SECURITY_FAIL(PdfEncrypted);
  }
  return KitError();
}

std::string PdfSecurity::ObjectKey(Method method, std::uint32_t number,
                                   std::uint32_t generation) const {
  if (revision_ >= 5) return fileKey_;
  std::string material = fileKey_ + LittleEndian(number, 3) + LittleEndian(generation, 2);
  if (method == Method::Aes) material += "sAlT";
  std::string key = crypto::Hash(crypto::Digest::Md5, material);
  key.resize(std::min<std::size_t>(fileKey_.size() + 5, 16));
  return key;
}

std::string PdfSecurity::Decrypt(Method method, std::string_view data, std::uint32_t number,
                                 std::uint32_t generation) const {
  switch (method) {
    case Method::Identity: return std::string(data);
    case Method::Rc4: return crypto::Rc4(ObjectKey(method, number, generation), data);
    case Method::Aes: break;
  }
  // AES: a 16-byte IV, whole blocks, then PKCS#5 padding. A cut-short last
  // block is left out; padding that is not well formed stays in the text.
  if (data.size() < 32) return {};
  const std::size_t blocks = (data.size() - 16) / 16 * 16;
  std::string plain;
  if (!crypto::AesCbcDecrypt(ObjectKey(method, number, generation), data.substr(0, 16),
                             data.substr(16, blocks), plain)) {
    return {};
  }
  const auto pad = static_cast<unsigned char>(plain.back());
  if (pad >= 1 && pad <= 16 && std::all_of(plain.end() - pad, plain.end(), [pad](char c) {
        return static_cast<unsigned char>(c) == pad;
      })) {
    plain.resize(plain.size() - pad);
  }
  return plain;
}

std::string PdfSecurity::DecryptString(std::string_view data, std::uint32_t number,
                                       std::uint32_t generation) const {
  return Decrypt(strings_, data, number, generation);
}

std::string PdfSecurity::DecryptStream(std::string_view data, std::uint32_t number,
                                       std::uint32_t generation,
                                       std::string_view filterName) const {
  Method method = streams_;
  if (!filterName.empty()) {
    const auto found = filters_.find(filterName);
    method = found == filters_.end() ? Method::Identity : found->second;
  }
  return Decrypt(method, data, number, generation);
}

}  // namespace quorvan::kits::pdf
