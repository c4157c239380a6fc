#pragma once
// What keeps other web sites out of the search page's server. The server
// listens on the loopback address only, but any page open in the user's
// browser can send requests to it. So:
// - Host must name the loopback address and our port, which defeats a
//   foreign name that resolves to 127.0.0.1 (DNS rebinding): the browser
//   would send that name;
// - Origin, when the browser sends one, must be our own page's;
// - every request that changes state or starts a program carries the token,
//   a random value made at start and known only to our page (other sites
//   cannot read the page), compared in constant time.

#include <cstdint>
#include <string>

namespace quorvan::cli::serve {

class RequestGuard {
 public:
  // A fresh token of 32 random bytes (64 hex digits) for `port`.
  explicit RequestGuard(std::uint16_t port);
  // A fixed token, for tests.
  RequestGuard(std::uint16_t port, std::string token);

  const std::string& token() const { return token_; }
  std::uint16_t port() const { return port_; }

  // "127.0.0.1:PORT" or "localhost:PORT" (port 80 may be left out).
  bool HostAllowed(const std::string& host) const;
  // "http://127.0.0.1:PORT" or "http://localhost:PORT".
  bool OriginAllowed(const std::string& origin) const;
  // Constant-time comparison with the token; an empty text never matches.
  bool TokenMatches(const std::string& candidate) const;

 private:
  std::uint16_t port_;
  std::string token_;
};

}  // namespace quorvan::cli::serve
