#pragma once
// SHA-256 of a byte string as 64 lower-case hex digits, through the system's
// library (libcrypto on POSIX, bcrypt on Windows). Empty when it fails.

#include <string>

namespace quorvan::test {

std::string Sha256Hex(const std::string& bytes);

}  // namespace quorvan::test
