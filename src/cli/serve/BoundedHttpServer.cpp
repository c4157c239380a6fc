/*
 * Serves HTTP through httplib with a bound on each connection: a Connection stream gives the
 * request one deadline and each write a time limit, and a Ledger caps the connections held per
 * client address. For each accepted socket, process_and_close_socket wraps the socket in a
 * Connection, asks the Ledger to admit it, and has httplib serve one request on it. It then takes
 * the connection out of the Ledger before shutting down and closing the socket. StopServing stops
 * accepting and ends every connection the Ledger holds, which wakes the threads that are blocked
 * in reads or writes.
 */
#include "cli/serve/BoundedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace quorvan::cli::serve {

namespace {

using Clock = std::chrono::steady_clock;

// The numeric address and port of a socket's peer (`peer`) or own end.
void AddressOf(int socket, bool peer, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // Cleared first, so a failed lookup or an unknown address family leaves an empty ip and port 0.
  ip->clear();
  *port = 0;
  const int got = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    *port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    *port = ntohs(v6.sin6_port);
  }
  *ip = text;
}

}  // namespace

class BoundedHttpServer::Connection : public httplib::Stream {
 public:
  Connection(int socket, Clock::time_point requestDeadline, std::chrono::milliseconds writeTime)
      : socket_(socket), requestDeadline_(requestDeadline), writeTime_(writeTime) {
    int port = 0;
    // The peer address is read once here, because the Ledger groups connections by it.
    AddressOf(socket_, true, &client_, &port);
  }

  const std::string& client() const { return client_; }
  // The request's head (request line and headers) has been read whole.
  bool RequestArrived() const { return requestArrived_.load(); }
  // Ends the connection: the thread serving it sees the end at its next
  // read or write, at once if it waits in one.
  void End() { ::shutdown(socket_, SHUT_RDWR); }

  // Bytes that are still buffered count as readable without waiting.
  bool is_readable() const override { return begin_ < end_ || WaitFor(POLLIN, requestDeadline_); }
  // Each wait gets a fresh writeTime from now, so only a single stall longer than writeTime fails
  // a write, not a slow transfer as a whole.
  bool is_writable() const override { return WaitFor(POLLOUT, Clock::now() + writeTime_); }

  ssize_t read(char* ptr, size_t size) override {
    if (begin_ == end_) {
      ssize_t got = -1;
      do {
        if (!WaitFor(POLLIN, requestDeadline_)) return -1;
        // The receive does not block; EAGAIN or EINTR goes back to waiting, still under the same
        // request deadline.
        got = ::recv(socket_, buffer_, sizeof buffer_, MSG_DONTWAIT);
      } while (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
      // 0 (the peer closed) and -1 (an error) are passed on as they are.
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      // Every chunk received is checked, so the Ledger can tell whether this connection's request
      // head has arrived.
      WatchForHeadEnd(buffer_, end_);
    }
    const std::size_t taken = std::min(size, end_ - begin_);
    std::copy(buffer_ + begin_, buffer_ + begin_ + taken, ptr);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      if (!is_writable()) return -1;
      // MSG_NOSIGNAL makes a send to a closed peer fail with -1 instead of raising SIGPIPE; the
      // count returned may be less than `size`.
      const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent >= 0) return sent;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(socket_, true, &ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(socket_, false, &ip, &port);
  }
  socket_t socket() const override { return socket_; }

 private:
  // True once `events` (or the connection's end) can be taken; false at the deadline.
  bool WaitFor(short events, Clock::time_point deadline) const {
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd watched{socket_, events, 0};
      // Each poll lasts at most 60000 ms, so the int timeout cannot overflow; the loop then works
      // out the time left again.
      const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, 60000)));
      // poll also reports hang-up and errors without asking for them, so the shutdown in End()
      // wakes this wait.
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  // The head ends at the first empty line: "\r\n\r\n".
  void WatchForHeadEnd(const char* bytes, std::size_t count) {
    static constexpr char kHeadEnd[] = "\r\n\r\n";
    // headEndMatched_ carries over between calls, so a "\r\n" at the end of one chunk and one at
    // the start of the next still end the head.
    for (std::size_t i = 0; i < count && !requestArrived_.load(); ++i) {
      // A '\r' that breaks the match starts a new one at 1: "\r\n\r" gives 3, the next '\r' gives
      // 1, and "\n\r\n" then brings it to 4.
      headEndMatched_ = bytes[i] == kHeadEnd[headEndMatched_] ? headEndMatched_ + 1
                        : bytes[i] == '\r'                    ? 1
                                                              : 0;
      if (headEndMatched_ == 4) requestArrived_.store(true);
    }
  }

  const int socket_;
  const Clock::time_point requestDeadline_;
  const std::chrono::milliseconds writeTime_;
  std::string client_;
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int headEndMatched_ = 0;
  // Atomic because Admit reads it from the thread of another connection.
  std::atomic<bool> requestArrived_{false};
};

bool BoundedHttpServer::Ledger::Admit(Connection& connection) {
  MutexLock hold(&mutex_);
  if (stopping_) return false;
  // For a new client, operator[] creates an empty deque.
  std::deque<Connection*>& open = byClient_[connection.client()];
  if (open.size() >= perClient_) {
    const auto waiting = std::find_if(open.begin(), open.end(),
                                      [](const Connection* c) { return !c->RequestArrived(); });
    if (waiting == open.end()) {
      // Only reached when perClient_ is 0; the entry just created is removed again, so a refusal
      // leaves no empty entry behind.
      if (open.empty()) byClient_.erase(connection.client());
      return false;
    }
    (*waiting)->End();
    open.erase(waiting);
  }
  open.push_back(&connection);
  return true;
}

void BoundedHttpServer::Ledger::Remove(Connection& connection) {
  MutexLock hold(&mutex_);
  const auto client = byClient_.find(connection.client());
  if (client == byClient_.end()) return;
  std::deque<Connection*>& open = client->second;
  open.erase(std::remove(open.begin(), open.end(), &connection), open.end());
  if (open.empty()) byClient_.erase(client);
}

void BoundedHttpServer::Ledger::EndAll() {
  MutexLock hold(&mutex_);
  // Set under the mutex, so a connection that arrives at the same time is either ended here or
  // refused by Admit.
  stopping_ = true;
  for (auto& [client, open] : byClient_) {
    for (Connection* connection : open) connection->End();
  }
}

BoundedHttpServer::BoundedHttpServer(ServerLimits limits)
    : limits_(limits), ledger_(limits.perClient) {
  const std::size_t workers = limits_.workers;
  // Accepted sockets are served on a pool of limits.workers threads.
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

// Listening again with SOMAXCONN raises the socket's backlog of pending connections to the
// system's maximum.
void BoundedHttpServer::WidenListenQueue() { ::listen(svr_sock_, SOMAXCONN); }

void BoundedHttpServer::StopServing() {
  stop();  // no connection is accepted from here on
  ledger_.EndAll();
}

bool BoundedHttpServer::process_and_close_socket(socket_t socket) {
  bool served = false;
  {
    // The Connection lives only in this block, so it is out of the Ledger and destroyed before its
    // descriptor is closed.
    Connection connection(socket, Clock::now() + limits_.requestTime, limits_.writeTime);
    if (ledger_.Admit(connection)) {
      bool closed = false;
      served = process_request(connection, /*close_connection=*/true, closed, nullptr);
      // Out of the ledger before the descriptor is closed: nobody ends a
      // descriptor that may already belong to another connection.
      ledger_.Remove(connection);
    }
  }
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
  return served;
}

}  // namespace quorvan::cli::serve
