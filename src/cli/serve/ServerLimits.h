#pragma once
// How long and how many: the bounds of the search page's HTTP server (see
// BoundedHttpServer for what each one does). The defaults are the server's;
// tests choose their own to hold connections at a known point.

#include <chrono>
#include <cstddef>

namespace quorvan::cli::serve {

struct ServerLimits {
  // From a connection's start until its request has arrived whole.
  std::chrono::milliseconds requestTime{10000};
  // For each part of an answer to be taken by the client.
  std::chrono::milliseconds writeTime{10000};
  // Threads serving connections.
  std::size_t workers = 48;
  // Connections one client address may hold at once.
  std::size_t perClient = 16;
};

}  // namespace quorvan::cli::serve
