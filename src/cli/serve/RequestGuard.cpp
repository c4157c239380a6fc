/*
 * Makes the page's token from the kernel's random source and checks a request's Host, Origin and
 * token against the bound port and that token. Origin checks reuse the Host rule after stripping
 * the scheme.
 */
#include "cli/serve/RequestGuard.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace quorvan::cli::serve {

namespace {

std::string RandomToken() {
  unsigned char bytes[32];
  std::size_t have = 0;
  // getrandom may return fewer bytes than asked, so the loop continues from `have` until all 32
  // are filled; an interrupted call is retried.
  while (have < sizeof bytes) {
    const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Without the kernel's random source the page could not be protected:
      // refuse to serve rather than serve with a guessable token.
      std::fputs("quorvan: serve: no random source for the page token\n", stderr);
      std::abort();
    }
    have += static_cast<std::size_t>(got);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  // Each byte becomes two lowercase hex digits, high half first: 0x3a gives "3a", so 32 bytes give
  // 64 characters.
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace

RequestGuard::RequestGuard(std::uint16_t port) : port_(port), token_(RandomToken()) {}

RequestGuard::RequestGuard(std::uint16_t port, std::string token)
    : port_(port), token_(std::move(token)) {}

bool RequestGuard::HostAllowed(const std::string& host) const {
  const std::string port = std::to_string(port_);
  for (const char* name : {"127.0.0.1", "localhost"}) {
    if (host == std::string(name) + ":" + port) return true;
    if (port_ == 80 && host == name) return true;
  }
  return false;
}

bool RequestGuard::OriginAllowed(const std::string& origin) const {
  const std::string prefix = "http://";
  return origin.compare(0, prefix.size(), prefix) == 0 && HostAllowed(origin.substr(prefix.size()));
}

bool RequestGuard::TokenMatches(const std::string& candidate) const {
  if (candidate.size() != token_.size() || token_.empty()) return false;
  unsigned char difference = 0;
  // Every position is visited and the differences are ORed together, so the time taken does not
  // depend on where the first mismatch lies.
  for (std::size_t i = 0; i < token_.size(); ++i) {
    difference |= static_cast<unsigned char>(candidate[i] ^ token_[i]);
  }
  return difference == 0;
}

}  // namespace quorvan::cli::serve
