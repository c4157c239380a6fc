/*
 * Writes small PDF files as text for the reader's tests. Objects are kept by number in a map, and
 * each output form records every object's byte offset as it appends it, then writes the
 * cross-reference from those offsets. The forms are a classic table, an incremental update
 * appended to such a file, and a cross-reference stream with the non-stream objects packed into a
 * Flate-compressed object stream. PdfEncryption derives a file key and the /U (and for AES-256
 * /UE) entries from a user password, and Encrypt applies per-object keys; Compressed's seal
 * callback is where the two meet. The free functions encode data with the stream filters and
 * predictors the reader decodes.
 */
#include "PdfBuilder.h"

#include <zlib.h>

#include "kits/common/Crypto.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace quorvan::kits::testing {

namespace {

// One classic cross-reference row of exactly 20 characters: the offset zero-padded to ten digits,
// generation 00000, the in-use flag n, a space and a newline. The 24-byte buffer holds those 20
// plus the terminator.
std::string Offset10(std::size_t offset) {
  char line[24];
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
  return line;
}

}  // namespace

// /Length counts only the data, so the "stream\n" before it and "\nendstream" after it lie outside
// the counted bytes. A later Object or Stream call with the same number replaces this body.
void PdfBuilder::Stream(int number, const std::string& entries, const std::string& data) {
  objects_[number] = "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                     data + "\nendstream";
}

// Each offset is file.size() just before that object's header, so the map's ascending key order
// fixes both the order of the objects in the file and the order of the table's rows.
std::string PdfBuilder::Classic(const std::string& trailerExtra) const {
  // The version line is followed by a comment line of bytes above 127.
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, std::size_t> offsets;
  int highest = 0;
  for (const auto& [number, body] : objects_) {
    offsets[number] = file.size();
    file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    highest = std::max(highest, number);
  }
  // startxref at the end points at this offset, the "xref" keyword, and not at the first row.
  const std::size_t xref = file.size();
  // The single subsection always starts at 0 and spans highest+1 rows, with object 0 as the free
  // head (generation 65535). Example: objects 1..5 give "xref\n0 6" and six 20-byte rows.
  file += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
  for (int n = 1; n <= highest; ++n) {
    // A gap in the numbering, such as objects 1..5 and 10, becomes free rows 6..9, so every row's
    // position still equals its object number.
    file += offsets.count(n) ? Offset10(offsets[n]) : "0000000000 65535 f \n";
  }
  // /Root is always object 1. trailerExtra is pasted in as given, for example
  // PdfEncryption::TrailerEntries or a hand-written /Encrypt.
  file += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R " + trailerExtra +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

std::string PdfBuilder::AppendUpdate(const std::string& file,
                                     const std::map<int, std::string>& changes) const {
  // The input must contain "startxref\n". The digits after its last occurrence, up to the next
  // newline, become /Prev, which links this update to the table before it.
  const std::size_t prevAt = file.rfind("startxref\n") + 10;
  const std::string prev = file.substr(prevAt, file.find('\n', prevAt) - prevAt);
  std::string out = file;
  std::map<int, std::size_t> offsets;
  int highest = 0;
  // Changed objects go after the old %%EOF and no earlier byte changes, so the offsets in the
  // older table stay valid.
  for (const auto& [number, body] : changes) {
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // /Size covers the builder's own objects and the changes. A default-constructed PdfBuilder
  // therefore sizes the table from the changes alone.
  for (const auto& [number, body] : objects_) highest = std::max(highest, number);
  for (const auto& [number, body] : changes) highest = std::max(highest, number);
  const std::size_t xref = out.size();
  out += "xref\n";
  // Each changed object gets a one-row subsection "n 1", so the numbers need not be contiguous:
  // objects 8 and 9 give "8 1" and "9 1", each followed by one row.
  for (const auto& [number, offset] : offsets) {
    out += std::to_string(number) + " 1\n" + Offset10(offset);
  }
  // /Root is again fixed to object 1. Entries such as /Encrypt and /ID are not repeated in the new
  // trailer.
  out += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R /Prev " + prev +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Non-stream objects go into an object stream numbered packNumber, stream objects are written into
// the file directly, and a cross-reference stream numbered one past the highest number ends the
// file.
std::string PdfBuilder::Compressed(
    int packNumber, const std::string& trailerExtra,
    const std::function<std::string(int, const std::string&)>& seal) const {
  std::string file = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  // Pack every object that is not a stream.
  std::string header, bodies;
  std::map<int, int> packedIndex;
  for (const auto& [number, body] : objects_) {
    // Any body containing "stream\n" counts as a stream and stays out of the pack.
    if (body.find("stream\n") != std::string::npos) continue;
    // The header pairs each object number with its offset counted from the start of the bodies.
    // /First below is the header's length, which is where the bodies begin once the stream is
    // inflated.
    header += std::to_string(number) + " " + std::to_string(bodies.size()) + " ";
    // The right side is evaluated before the new key is inserted, so the indexes run 0, 1, 2 in
    // number order. Each object's type-2 row names this index.
    packedIndex[number] = static_cast<int>(packedIndex.size());
    bodies += body + "\n";
  }
  std::map<int, std::size_t> offsets;
  // Starting from packNumber keeps the cross-reference stream's number above both the pack and
  // every object, even when packNumber exceeds all of them.
  int highest = packNumber;
  for (const auto& [number, body] : objects_) {
    highest = std::max(highest, number);
    if (packedIndex.count(number)) continue;
    offsets[number] = file.size();
    file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // seal receives bytes that are already compressed, so a reader has to decrypt before it
  // inflates. With no callback the pack stays unencrypted.
  std::string packed = Flate(header + bodies);
  if (seal) packed = seal(packNumber, packed);
  offsets[packNumber] = file.size();
  file += std::to_string(packNumber) + " 0 obj\n<< /Type /ObjStm /N " +
          std::to_string(packedIndex.size()) + " /First " + std::to_string(header.size()) +
          " /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" +
          packed + "\nendstream\nendobj\n";
  const int xrefNumber = highest + 1;
  const std::size_t xrefOffset = file.size();
  // The cross-reference stream lists itself, so its own row is a type-1 row with this offset.
  offsets[xrefNumber] = xrefOffset;
  // Rows of /W [1 4 2]: type, offset or object stream, generation or index.
  std::string rows;
  // Each call appends 7 bytes: the type, the second field as 4 big-endian bytes, and the third as
  // 2 big-endian bytes. Example: row(1, 300, 0) gives 01 00 00 01 2C 00 00.
  auto row = [&rows](int type, std::uint32_t second, int third) {
    rows += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8)
      rows += static_cast<char>((second >> shift) & 0xFF);
    rows += static_cast<char>((third >> 8) & 0xFF);
    rows += static_cast<char>(third & 0xFF);
  };
  // Rows run from 0 through xrefNumber, which matches /Size xrefNumber+1. Packed objects get type
  // 2 (pack number and index), placed objects type 1 (offset), and numbers with no object type 0
  // with generation 65535.
  for (int n = 0; n <= xrefNumber; ++n) {
    if (packedIndex.count(n)) {
      row(2, static_cast<std::uint32_t>(packNumber), packedIndex[n]);
    } else if (offsets.count(n)) {
      row(1, static_cast<std::uint32_t>(offsets[n]), 0);
    } else {
      row(0, 0, 65535);
    }
  }
  // The PNG Up predictor on 7-byte rows, then Flate.
  std::string predicted;
  // The row above the first is taken as all zeros, so the first row is stored unchanged after its
  // filter byte 2.
  std::string previous(7, '\0');
  for (std::size_t at = 0; at < rows.size(); at += 7) {
    predicted += '\x02';
    // Each byte is stored minus the byte above it, wrapping modulo 256 through the char cast. rows
    // always holds a whole number of 7-byte rows, so at+i stays in range.
    for (int i = 0; i < 7; ++i) predicted += static_cast<char>(rows[at + i] - previous[i]);
    // previous keeps the raw row and not the differences, which is what the reader adds back when
    // undoing /Predictor 12.
    previous = rows.substr(at, 7);
  }
  const std::string xrefData = Flate(predicted);
  file += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " +
          std::to_string(xrefNumber + 1) + " /W [1 4 2] /Root 1 0 R " + trailerExtra +
          " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 "
          ">> /Length " +
          std::to_string(xrefData.size()) + " >>\nstream\n" + xrefData + "\nendstream\nendobj\n";
  // A file with a cross-reference stream has no trailer keyword. startxref points at the stream
  // object, whose dictionary carries /Root and trailerExtra.
  file += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return file;
}

// Objects 1 to 5 are the catalog, the page tree, one 612 by 792 page, its content stream and font
// /F1. Callers then replace or add objects by number, for example Stream(4, ...) to swap the
// content.
PdfBuilder PdfBuilder::OnePage(const std::string& content, const std::string& fontBody,
                               const std::string& contentEntries) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
           ">> >> /Contents 4 0 R >>");
  b.Stream(4, contentEntries, content);
  b.Object(5, fontBody);
  return b;
}

namespace {

using crypto::Digest;

// The explicit length 32 keeps the zero bytes inside the literal, where construction from a plain
// const char* would stop. The RC4 revisions pad the password with these bytes.
const std::string kPasswordPadding(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);
// This value goes into the key derivation as four little-endian bytes and into /P as a decimal.
// Both come from this one constant, so they cannot disagree.
constexpr int kPermissions = -1028;

// Two uppercase digits per byte inside angle brackets, a PDF hexadecimal string: "AB" becomes
// <4142>.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

// Least significant byte first, truncated to the requested count: Le(7, 3) is 07 00 00.
std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// The hash of revision 6 for the user: rounds of AES-128 and SHA-2 until
// the last byte of a round's cipher text allows an end.
std::string Revision6Hash(const std::string& password, const std::string& salt) {
  // The first k is 32 bytes. Later rounds may make it 48 or 64 bytes, depending on the digest
  // chosen.
  std::string k = crypto::Hash(Digest::Sha256, password + salt);
  for (int round = 1;; ++round) {
    std::string block;
    // Sixty-four copies give a length that is a multiple of 16 whatever the lengths of the
    // password and k, so the block fills whole AES blocks.
    for (int i = 0; i < 64; ++i) block += password + k;
    std::string e;
    // The AES key is k's first 16 bytes and the IV its next 16 bytes, so k must be at least 32
    // bytes, which every digest used here gives.
    if (!crypto::AesCbcEncrypt(k.substr(0, 16), k.substr(16, 16), block, e))
      throw std::runtime_error("aes");
    int sum = 0;
    // Example: a sum of 300 leaves 0 modulo 3 and picks SHA-256, and a sum of 301 picks SHA-384.
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[i]);
    k = crypto::Hash(sum % 3 == 0   ? Digest::Sha256
                     : sum % 3 == 1 ? Digest::Sha384
                                    : Digest::Sha512,
                     e);
    // There are at least 64 rounds. After that the loop ends once the last cipher byte is at most
    // round-32: at round 64 a last byte of 32 or less ends it.
    if (round >= 64 && static_cast<unsigned char>(e.back()) <= round - 32) break;
  }
  // Only the first 32 bytes are returned, whichever digest made the final k.
  return k.substr(0, 32);
}

}  // namespace

PdfEncryption::PdfEncryption(Cipher cipher, const std::string& userPassword, bool encryptMetadata)
    : cipher_(cipher), encryptMetadata_(encryptMetadata), id_("0123456789abcdef") {
  if (cipher == Cipher::Aes256) {
    revision_ = 6;
    // The AES-256 file key does not depend on the password. Only /U and /UE bind it to the
    // password.
    key_ = crypto::Hash(Digest::Sha256, "the file key");
    const std::string validationSalt = "vsalt-01", keySalt = "ksalt-02";
    // /U is 48 bytes: the 32-byte hash, then the 8-byte validation salt, then the 8-byte key salt.
    user_ = Revision6Hash(userPassword, validationSalt) + validationSalt + keySalt;
    // /UE is the file key encrypted under the hash made with the key salt, using an all-zero IV.
    if (!crypto::AesCbcEncrypt(Revision6Hash(userPassword, keySalt), std::string(16, '\0'), key_,
                               userKey_))
      throw std::runtime_error("aes");
    owner_ = std::string(48, 'o');
    return;
  }
  // Rc4Bits40 gives revision 2, Rc4Bits128 revision 3 and Aes128 revision 4.
  revision_ = cipher == Cipher::Rc4Bits40 ? 2 : cipher == Cipher::Rc4Bits128 ? 3 : 4;
  // A 5-byte key for 40 bits, otherwise 16 bytes.
  const std::size_t length = cipher == Cipher::Rc4Bits40 ? 5 : 16;
  owner_ = std::string(32, 'o');
  // The password is padded and cut to 32 bytes, so an empty password becomes the padding itself
  // and a longer password loses its tail.
  const std::string password = (userPassword + kPasswordPadding).substr(0, 32);
  // The four extra 0xFF bytes are hashed in only when metadata stays unencrypted, which is why
  // that choice changes the key.
  std::string key = crypto::Hash(Digest::Md5, password + owner_ + Le(kPermissions, 4) + id_ +
                                                  (encryptMetadata ? "" : "\xFF\xFF\xFF\xFF"));
  if (revision_ >= 3) {
    // Each of the 50 passes rehashes only the first length bytes of the previous digest.
    for (int i = 0; i < 50; ++i) key = crypto::Hash(Digest::Md5, key.substr(0, length));
  }
  key_ = key.substr(0, length);
  if (revision_ == 2) {
    // Revision 2's /U is the 32 padding bytes encrypted with the file key.
    user_ = crypto::Rc4(key_, kPasswordPadding);
  } else {
    // For revisions 3 and 4, the 16-byte MD5 of padding plus id is encrypted, then encrypted 19
    // more times with each key byte XORed with the round number 1..19, and finally filled out with
    // 16 bytes to reach 32.
    user_ = crypto::Rc4(key_, crypto::Hash(Digest::Md5, kPasswordPadding + id_));
    for (int round = 1; round <= 19; ++round) {
      std::string roundKey = key_;
      for (char& c : roundKey) c = static_cast<char>(c ^ round);
      user_ = crypto::Rc4(roundKey, user_);
    }
    user_ += std::string(16, 'u');
  }
}

// The /O, /U and /P entries are shared; /V, /R and the crypt filters depend on the cipher. extra
// comes after the generated entries, so a test can add a second value for a key already written or
// add a key such as /CF.
std::string PdfEncryption::Dictionary(const std::string& extra) const {
  const std::string common = "/Filter /Standard /O " + Hex(owner_) + " /U " + Hex(user_) + " /P " +
                             std::to_string(kPermissions) +
                             (encryptMetadata_ ? "" : " /EncryptMetadata false");
  switch (cipher_) {
    case Cipher::Rc4Bits40: return "<< " + common + " /V 1 /R 2 " + extra + " >>";
    case Cipher::Rc4Bits128: return "<< " + common + " /V 2 /R 3 /Length 128 " + extra + " >>";
    case Cipher::Aes128:
      return "<< " + common +
             " /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 "
             ">> >> /StmF /StdCF /StrF /StdCF " +
             extra + " >>";
    case Cipher::Aes256:
      // /OE and /Perms are fixed filler bytes, in the same way that /O is fixed.
      return "<< " + common + " /UE " + Hex(userKey_) + " /OE " + Hex(std::string(32, 'e')) +
             " /Perms " + Hex(std::string(16, 'p')) +
             " /V 5 /R 6 /Length 256 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /StdCF "
             "/StrF /StdCF " +
             extra + " >>";
  }
  // Reached only by a Cipher value outside the four enumerators.
  return "";
}

std::string PdfEncryption::TrailerEntries(const std::string& encrypt) const {
  // The same id fills both slots of /ID. encrypt is pasted as given, either a reference such as "6
  // 0 R" or a whole dictionary.
  return "/Encrypt " + encrypt + " /ID [" + Hex(id_) + " " + Hex(id_) + "]";
}

std::string PdfEncryption::Encrypt(int number, const std::string& data) const {
  const bool aes = cipher_ == Cipher::Aes128 || cipher_ == Cipher::Aes256;
  std::string key = key_;
  // Up to revision 4 each object gets its own key: the MD5 of the file key, the object number's 3
  // low bytes, generation 0 as 2 bytes, and "sAlT" for AES. The key is cut to the file key's
  // length plus 5, at most 16, so a 5-byte key gives 10 bytes. Revision 6 uses the file key as it
  // stands.
  if (revision_ <= 4) {
    key = crypto::Hash(Digest::Md5, key_ + Le(static_cast<std::uint32_t>(number), 3) + Le(0, 2) +
                                        (aes ? "sAlT" : ""))
              .substr(0, std::min<std::size_t>(key_.size() + 5, 16));
  }
  // RC4 output has the same length as data, with no IV or padding.
  if (!aes) return crypto::Rc4(key, data);
  // The IV is the 16-byte MD5 of "iv" and the object number, so encrypting the same object twice
  // gives identical bytes.
  const std::string iv = crypto::Hash(Digest::Md5, "iv" + std::to_string(number));
  // Padding always adds between 1 and 16 bytes, each holding the count. Data of 16 bytes gets a
  // whole extra block of sixteen bytes of value 16.
  const std::size_t pad = 16 - data.size() % 16;
  std::string sealed;
  if (!crypto::AesCbcEncrypt(key, iv, data + std::string(pad, static_cast<char>(pad)), sealed))
    throw std::runtime_error("aes");
  // The IV goes first, so the result is 16 bytes plus the padded length: 10 bytes of data give 32.
  return iv + sealed;
}

std::string PdfEncryption::HexString(int number, const std::string& text) const {
  return Hex(Encrypt(number, text));
}

// zlib's compress writes into a buffer of compressBound size. The string is then shrunk to the
// bytes actually written, and any status other than Z_OK throws.
std::string Flate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK)
    throw std::runtime_error("compress");
  out.resize(size);
  return out;
}

// Two uppercase digits and a blank per byte, ended by ">" as the end-of-data marker. Unlike Hex,
// there is no opening "<".
std::string AsciiHex(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out + ">";
}

// Bytes are taken four at a time, big-endian. A short last group is zero-filled and written as n+1
// characters, so "Hi" gives 3 characters, and a full group of zeros is written as the single
// letter z.
std::string Ascii85(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const std::size_t n = std::min<std::size_t>(4, data.size() - i);
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      value = (value << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    }
    if (value == 0 && n == 4) {
      out += 'z';
      continue;
    }
    char group[5];
    // Base-85 digits come out least significant first, so they are filled from index 4 down, with
    // '!' as digit 0.
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    out.append(group, n + 1);
    // A newline follows each group whose start is a multiple of 40 bytes (groups 0, 10, 20 and so
    // on), and base-85 decoding skips whitespace.
    if (i % 40 == 0) out += '\n';
  }
  return out + "~>";
}

std::string RunLength(const std::string& data) {
  // Runs of a repeated byte as repeats, the rest as literal runs.
  std::string out;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 128) ++run;
    if (run >= 3) {
      // The length byte is 257 minus the run: 3 copies give 254 and 128 copies give 129.
      out += static_cast<char>(257 - run);
      out += data[i];
      i += run;
      continue;
    }
    std::size_t n = std::min<std::size_t>(128, data.size() - i);
    // A literal record carries at most 2 bytes here, so "abc" becomes two records, of 2 bytes and
    // 1 byte.
    n = std::min<std::size_t>(n, 2);
    // The literal length byte is n-1, from 0 to 127.
    out += static_cast<char>(n - 1);
    out += data.substr(i, n);
    i += n;
  }
  // 128 is the end-of-data record.
  return out + static_cast<char>(128);
}

// Every code is 9 bits, written most significant bit first: the clear code 256, each byte as its
// own literal code, and the end code 257. The table grows by one entry per code, so the clear code
// repeated every 200 bytes keeps it below the size at which early change widens codes to 10 bits.
std::string LzwLiteral(const std::string& data) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](int code) {
    // After each call fewer than 8 bits stay pending, so buffer never holds more than 16
    // significant bits.
    buffer = (buffer << 9) | static_cast<std::uint32_t>(code);
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  };
  put(256);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0 && i % 200 == 0) put(256);
    put(static_cast<unsigned char>(data[i]));
  }
  put(257);
  // A partial last byte is filled with zero bits on the right.
  if (bits > 0) out += static_cast<char>((buffer << (8 - bits)) & 0xFF);
  return out;
}

// Each row is zero-padded to columns bytes and preceded by its type byte. Each byte is stored
// minus its predictor, computed from the left, upper and upper-left bytes, each taken as zero off
// the edge. previous is the raw padded row, so a short final row adds trailing zeros to the
// decoded output.
std::string PngPredict(const std::string& data, int columns) {
  std::string out;
  std::string previous(static_cast<std::size_t>(columns), '\0');
  int type = 0;
  for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(columns)) {
    const std::string rowData = data.substr(at, static_cast<std::size_t>(columns));
    std::string row(static_cast<std::size_t>(columns), '\0');
    row.replace(0, rowData.size(), rowData);
    out += static_cast<char>(type);
    for (int i = 0; i < columns; ++i) {
      const int left = i > 0 ? static_cast<unsigned char>(row[i - 1]) : 0;
      const int up = static_cast<unsigned char>(previous[i]);
      const int upLeft = i > 0 ? static_cast<unsigned char>(previous[i - 1]) : 0;
      int predictor = 0;
      switch (type) {
        case 1: predictor = left; break;
        case 2: predictor = up; break;
        case 3: predictor = (left + up) / 2; break;
        case 4: {
          const int p = left + up - upLeft;
          const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
          // Paeth picks whichever of left, up and upper-left is closest to left+up-upLeft,
          // preferring left and then up on ties.
          predictor = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
          break;
        }
        default: break;
      }
      out += static_cast<char>(static_cast<unsigned char>(row[i]) - predictor);
    }
    previous = row;
    // The types cycle 0, 1, 2, 3, 4, 0, so any five consecutive rows use every PNG predictor.
    type = (type + 1) % 5;
  }
  return out;
}

// Each row's first byte is kept, and every later byte is replaced by its difference from the raw
// byte before it; rows are independent. "ABC" in one row gives 'A', 1, 1.
std::string TiffPredict(const std::string& data, int columns) {
  std::string out = data;
  for (std::size_t row = 0; row < data.size(); row += static_cast<std::size_t>(columns)) {
    for (std::size_t i = row + 1; i < std::min(data.size(), row + columns); ++i) {
      out[i] = static_cast<char>(data[i] - data[i - 1]);
    }
  }
  return out;
}

}  // namespace quorvan::kits::testing
