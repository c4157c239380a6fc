#pragma once
// The HTTP server under the search page, with bounds (ServerLimits) that keep
// slow or idle clients from stalling everyone else:
// - one request per connection, so no idle kept-alive connection holds a
//   worker;
// - a request must arrive whole within `requestTime` of being taken up, and
//   each part of the answer must be taken by the client within `writeTime`;
//   a client that trickles its request or does not read its answer loses the
//   connection then;
// - `workers` threads serve connections, and one client address holds at
//   most `perClient` of them. A further connection from that address ends the
//   address's oldest connection whose request has not arrived yet (a request
//   that has arrived is answered, never cut), or is closed unanswered when
//   every one of them is being answered.
// With perClient below workers a client cannot take every worker. Everything
// reaches this server from the loopback address, normally 127.0.0.1, so the
// per-client cap mostly bounds a single local program; the request time
// bounds how long any connection can hold a worker without asking anything.
//
// StopServing() also ends every open connection, so stopping waits for no
// client.

#include <httplib.h>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "base/Mutex.h"
#include "cli/serve/ServerLimits.h"

namespace quorvan::cli::serve {

class BoundedHttpServer : public httplib::Server {
 public:
  explicit BoundedHttpServer(ServerLimits limits);

  // After a bind: lets connections wait for the listener in numbers (the
  // library's queue of 5 would have further clients retry after a second).
  void WidenListenQueue();
  // Stops listening and ends every connection still open.
  void StopServing();

  // One accepted connection: a Stream for the library that reads under the
  // request's deadline and writes under the write time. End() may be called
  // from any thread while the connection is registered.
  class Connection;

 private:
  // The connections open per client address, oldest first.
  class Ledger {
   public:
    explicit Ledger(std::size_t perClient) : perClient_(perClient) {}
    // False when `connection` is refused: the server is stopping, or every
    // connection of its client is being answered.
    bool Admit(Connection& connection) EXCLUDES(mutex_);
    void Remove(Connection& connection) EXCLUDES(mutex_);
    // Ends every registered connection and admits no more.
    void EndAll() EXCLUDES(mutex_);

   private:
    const std::size_t perClient_;
    Mutex mutex_;
    std::map<std::string, std::deque<Connection*>> byClient_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
  };

  // The library's per-connection step, replaced: admission, one request,
  // close.
  bool process_and_close_socket(socket_t socket) override;

  const ServerLimits limits_;
  Ledger ledger_;
};

}  // namespace quorvan::cli::serve
