/*
 * Stands between accepted sockets and the request handler. A front thread watches new and idle
 * keep-alive connections with edge-triggered epoll and peeks until a whole request head has
 * arrived. Only then does the connection move to the ready queue, where a worker thread takes it
 * and calls serve_ through a GateStream. After a request the worker serves any next request
 * already buffered, or else returns the socket to the waiting set or closes it. One mutex guards
 * waiting_, ready_, serving_ and the flags, and Admit before Start closes the socket.
 */
#include "connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace miravon::service {

using Clock = std::chrono::steady_clock;

// pending and pending_at hold bytes taken from the socket that the reader has not consumed yet.
// served counts requests on this connection, checked against max_requests_per_connection.
struct ConnectionGate::Connection {
  int fd = -1;
  std::string pending;  // bytes read past the request answered last
  std::size_t pending_at = 0;
  Clock::time_point since;                      // entered the waiting set
  std::optional<Clock::time_point> first_byte;  // of the head being waited for
  int served = 0;

  bool HasPending() const { return pending_at < pending.size(); }
};

namespace {

// Waits until the socket is ready for the events or the deadline passes; true when ready (a
// closed or failed socket counts as ready: the next call reports it).
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
  // Polls in slices of at most 1 s so the deadline is rechecked. EINTR is retried, and any other
  // poll failure returns false.
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return false;
    pollfd p{fd, events, 0};
    const int got = poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    if (got > 0)
      return true;
    if (got < 0 && errno != EINTR)
      return false;
  }
}

// For an address family other than IPv4 or IPv6, the text stays empty and port is left as the
// caller set it.
std::string AddressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

// One request's view of a connection: reads are buffered in the connection (cpp-httplib reads
// a head byte by byte) and end at the request's deadline; each write waits at most the write
// time-out for room.
class GateStream final : public httplib::Stream {
 public:
  GateStream(ConnectionGate::Connection& connection, Clock::time_point read_deadline,
             std::chrono::milliseconds write_timeout)
      : c_(connection), read_deadline_(read_deadline), write_timeout_(write_timeout) {}

  // Buffered bytes make the stream readable without polling; they have already left the socket, so
  // poll would not see them.
  bool is_readable() const override {
    return c_.HasPending() || WaitUntil(c_.fd, POLLIN, read_deadline_);
  }
  bool is_writable() const override {
    return WaitUntil(c_.fd, POLLOUT, Clock::now() + write_timeout_);
  }

  // Refills the buffer with up to 4096 bytes only when it is empty, then hands out min(size,
  // remaining). Example: 600 bytes received and read one at a time are served from pending over
  // 600 calls with a single recv. It returns 0 when the peer closed and -1 on an error or when the
  // read deadline passes.
  ssize_t read(char* ptr, size_t size) override {
    if (!c_.HasPending()) {
      char buffer[4096];
      ssize_t got = -1;
      while (true) {
        got = recv(c_.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got >= 0)
          break;
        if (errno == EINTR)
          continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntil(c_.fd, POLLIN, read_deadline_))
          return -1;
      }
      if (got == 0)
        return 0;
      // Bytes beyond the current request stay in pending after serve_ returns, and Serve checks
      // for them.
      c_.pending.assign(buffer, static_cast<std::size_t>(got));
      c_.pending_at = 0;
    }
    const std::size_t count = std::min(size, c_.pending.size() - c_.pending_at);
    std::memcpy(ptr, c_.pending.data() + c_.pending_at, count);
    c_.pending_at += count;
    if (!c_.HasPending()) {
      c_.pending.clear();
      c_.pending_at = 0;
    }
    return static_cast<ssize_t>(count);
  }

  // May send fewer than size bytes. Each wait for room gets a fresh write timeout, so a slow but
  // progressing client is not cut off by a total deadline.
  ssize_t write(const char* ptr, size_t size) override {
    while (true) {
      const ssize_t sent = send(c_.fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent >= 0)
        return sent;
      if (errno == EINTR)
        continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
          !WaitUntil(c_.fd, POLLOUT, Clock::now() + write_timeout_))
        return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    port = 0;
    if (getpeername(c_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    port = 0;
    if (getsockname(c_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, port);
  }
  socket_t socket() const override { return c_.fd; }

 private:
  ConnectionGate::Connection& c_;
  const Clock::time_point read_deadline_;
  const std::chrono::milliseconds write_timeout_;
};

// A short answer sent without waiting before a connection is closed; lost if it does not fit.
void SendAndForget(int fd, std::string_view status) {
  const std::string reply =
      "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  (void)send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The head ends at its blank line. A bare "\n\n" is accepted as well as "\r\n\r\n".
bool HeadIsWhole(std::string_view bytes) {
  return bytes.find("\r\n\r\n") != std::string_view::npos ||
         bytes.find("\n\n") != std::string_view::npos;
}

// The waiting set must stay below the process's descriptor limit, or accept() would fail and
// no new client could come in: room is left for the workers' sockets, the database and files.
GateOptions WithinDescriptorLimit(GateOptions options) {
  // Example: a soft limit of 1024 with 8 workers reserves 128 + 16 = 144, so max_waiting is capped
  // at 880. A limit at or below reserve + 16 gives 16, and an unlimited or unreadable limit leaves
  // the option unchanged.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto reserve = static_cast<rlim_t>(128 + 2 * std::max(0, options.workers));
    const rlim_t room = limit.rlim_cur > reserve + 16 ? limit.rlim_cur - reserve : 16;
    options.max_waiting = std::min<std::size_t>(options.max_waiting, room);
  }
  return options;
}

}  // namespace

ConnectionGate::ConnectionGate(GateOptions options, ServeOneRequest serve)
    : options_(WithinDescriptorLimit(options)), serve_(std::move(serve)) {
  // The eventfd is registered under key 0; Stop writes to it to break the front thread out of
  // epoll_wait.
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_fd_ < 0 || wake_fd_ < 0)
    throw std::runtime_error("cannot make the connection gate's epoll set");
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;  // keys of connections start at 1
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
}

ConnectionGate::~ConnectionGate() {
  Stop();
  close(wake_fd_);
  close(epoll_fd_);
}

// Calling Start again, or after Stop, does nothing. At least one worker is started even when
// workers is 0 or less.
void ConnectionGate::Start() {
  std::lock_guard lock(mutex_);
  if (started_ || stopping_)
    return;
  started_ = true;
  front_ = std::thread([this] { FrontLoop(); });
  for (int i = 0; i < std::max(1, options_.workers); ++i)
    workers_.emplace_back([this] { WorkerLoop(); });
}

// Takes ownership of fd. TCP_NODELAY stops small replies from waiting on Nagle's algorithm. The
// Connection is built before the lock is taken, so the lock is held briefly.
void ConnectionGate::Admit(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  std::lock_guard lock(mutex_);
  if (stopping_ || !started_) {
    close(fd);
    return;
  }
  WaitLocked(std::move(connection));
}

void ConnectionGate::WaitLocked(std::unique_ptr<Connection> connection) {
  // Keys grow with each entry into the set, so begin() is the connection that entered earliest.
  // The bound is at least 1 even when max_waiting is 0.
  while (waiting_.size() >= std::max<std::size_t>(1, options_.max_waiting)) {
    // The bound is reached: the connection that has waited longest makes room.
    const int oldest = waiting_.begin()->second->fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, oldest, nullptr);
    close(oldest);
    waiting_.erase(waiting_.begin());
  }
  const std::uint64_t key = next_key_++;
  connection->since = Clock::now();
  // Cleared so a returning keep-alive connection is timed by idle_timeout again, not by the
  // previous head's deadline.
  connection->first_byte.reset();
  epoll_event event{};
  // Edge-triggered: an event arrives when new bytes come, and each event makes ExamineLocked peek
  // everything buffered so far.
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  event.data.u64 = key;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, connection->fd, &event) != 0) {
    close(connection->fd);
    return;
  }
  waiting_.emplace(key, std::move(connection));
}

void ConnectionGate::FrontLoop() {
  epoll_event events[64];
  auto last_sweep = Clock::now();
  while (true) {
    // The 100 ms timeout lets the sweep and the stopping_ check run even when no events arrive.
    const int count = epoll_wait(epoll_fd_, events, 64, 100);
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    for (int i = 0; i < count; ++i) {
      // Key 0 is the wake eventfd. Reading it resets the counter, so the level-triggered
      // registration stops reporting it.
      if (events[i].data.u64 == 0) {
        std::uint64_t drained = 0;
        (void)read(wake_fd_, &drained, sizeof drained);
        continue;
      }
      ExamineLocked(events[i].data.u64);
    }
    if (Clock::now() - last_sweep >= std::chrono::milliseconds(50)) {
      SweepLocked();
      last_sweep = Clock::now();
    }
  }
}

void ConnectionGate::ExamineLocked(std::uint64_t key) {
  const auto at = waiting_.find(key);
  if (at == waiting_.end())
    return;  // closed since the event was reported
  Connection& connection = *at->second;
  thread_local std::vector<char> peek;
  // One byte more than max_head_bytes is peeked, so a head exactly at the limit fits and anything
  // longer is seen. With 8192, the peek reads 8193; 8193 bytes without a blank line get 431.
  // MSG_PEEK leaves the bytes in the socket for the worker to read.
  peek.resize(options_.max_head_bytes + 1);
  const ssize_t got = recv(connection.fd, peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return;
  // Zero means an orderly close. Any error other than "try again" is treated the same way.
  if (got <= 0) {  // the client has gone
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
    close(connection.fd);
    waiting_.erase(at);
    return;
  }
  if (!connection.first_byte)
    connection.first_byte = Clock::now();
  const std::string_view bytes(peek.data(), static_cast<std::size_t>(got));
  // A head that is neither whole nor too long stays in the set until more bytes arrive or the
  // sweep times it out.
  if (HeadIsWhole(bytes)) {
    MakeReadyLocked(at);
  } else if (bytes.size() > options_.max_head_bytes) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
    SendAndForget(connection.fd, "431 Request Header Fields Too Large");
    close(connection.fd);
    waiting_.erase(at);
  }
}

void ConnectionGate::MakeReadyLocked(
    std::map<std::uint64_t, std::unique_ptr<Connection>>::iterator at) {
  std::unique_ptr<Connection> connection = std::move(at->second);
  waiting_.erase(at);
  // Taken out of epoll before a worker owns it, so the front thread gets no events for a socket in
  // use.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection->fd, nullptr);
  // When the ready queue is full, the client gets a 503 instead of an unbounded wait.
  if (ready_.size() >= options_.max_ready) {
    SendAndForget(connection->fd, "503 Service Unavailable");
    close(connection->fd);
    return;
  }
  ready_.push_back(std::move(connection));
  ready_cv_.notify_one();
}

void ConnectionGate::SweepLocked() {
  const auto now = Clock::now();
  for (auto at = waiting_.begin(); at != waiting_.end();) {
    Connection& connection = *at->second;
    // Two clocks: head_deadline runs from the first byte of a head, and idle_timeout from entry
    // when nothing has arrived. Only a late head is told 408; an idle connection is simply closed.
    const bool head_late =
        connection.first_byte && now - *connection.first_byte > options_.head_deadline;
    const bool idle_late = !connection.first_byte && now - connection.since > options_.idle_timeout;
    if (head_late || idle_late) {
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
      if (head_late)
        SendAndForget(connection.fd, "408 Request Timeout");
      close(connection.fd);
      at = waiting_.erase(at);
    } else {
      ++at;
    }
  }
}

void ConnectionGate::WorkerLoop() {
  while (true) {
    std::unique_ptr<Connection> connection;
    {
      std::unique_lock lock(mutex_);
      ready_cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (stopping_)
        return;
      connection = std::move(ready_.front());
      ready_.pop_front();
      // Recorded so Stop can shut this socket down while a worker is blocked on it.
      serving_.insert(connection->fd);
    }
    Serve(std::move(connection));
  }
}

void ConnectionGate::Serve(std::unique_ptr<Connection> connection) {
  while (true) {
    // The count is incremented before serving. last tells serve_ that this is the final request
    // allowed, and such a connection is never kept.
    const bool last = ++connection->served >= options_.max_requests_per_connection;
    bool keep = false;
    try {
      // Each request gets a fresh read deadline of body_deadline.
      GateStream stream(*connection, Clock::now() + options_.body_deadline, options_.write_timeout);
      keep = serve_(stream, last) && !last;
    } catch (...) {
      keep = false;
    }
    std::lock_guard lock(mutex_);
    // The next request's bytes are already out of the socket, so epoll would never report them;
    // they must be served here at once.
    if (keep && !stopping_ && connection->HasPending())
      continue;  // the next request's first bytes were read with this one
    // Removed from serving_ before the socket is closed or handed back, so Stop never shuts down a
    // descriptor that is no longer this worker's.
    serving_.erase(connection->fd);
    if (!keep || stopping_) {
      close(connection->fd);
      return;
    }
    WaitLocked(std::move(connection));
    return;
  }
}

// Idempotent, and also called by the destructor. Waiting and ready sockets are closed under the
// lock, while sockets being served are only shut down, leaving each worker to close its own.
void ConnectionGate::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    stopping_ = true;
    for (auto& [key, connection] : waiting_) {
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection->fd, nullptr);
      close(connection->fd);
    }
    waiting_.clear();
    for (auto& connection : ready_)
      close(connection->fd);
    ready_.clear();
    // Wakes the workers out of reads and writes; each closes its own socket.
    for (const int fd : serving_)
      shutdown(fd, SHUT_RDWR);
  }
  // Wakes workers waiting for work. The eventfd write then wakes the front thread, and all threads
  // are joined.
  ready_cv_.notify_all();
  const std::uint64_t one = 1;
  (void)write(wake_fd_, &one, sizeof one);
  if (front_.joinable())
    front_.join();
  for (auto& worker : workers_)
    if (worker.joinable())
      worker.join();
}

ConnectionGate::Counts ConnectionGate::counts() const {
  std::lock_guard lock(mutex_);
  // A snapshot of the three set sizes taken under the lock; it may change as soon as the lock is
  // released.
  return Counts{waiting_.size(), ready_.size(), serving_.size()};
}

}  // namespace miravon::service
