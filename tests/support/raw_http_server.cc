// Threads: see raw_http_server.h. The acceptor thread owns workers_ until Stop has joined it;
// fds_ and requests_ are guarded by mutex_; a descriptor is closed only under mutex_, by its
// connection's thread, so Stop never shuts down a number the system has given out again.
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace miravon::test {

namespace {

// The poll timeout: the accept, read and stall loops notice stopping_ within about 20 ms even when
// no data comes.
constexpr int kPollMs = 20;

// A TCP socket bound to a free port on 127.0.0.1, and that port (0 when it failed).
int BindLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is zero, so bind takes a free port, which getsockname then reads back. On failure the
  // descriptor is still returned (possibly valid, possibly -1), so the caller can close it.
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    port = 0;
    return fd;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (stopping_.load())
      return false;
    // MSG_NOSIGNAL turns a vanished peer into an error return rather than SIGPIPE. send may take
    // only part of the bytes, hence the loop, which also checks stopping_ before each round.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void RawConnection::StallUntilClosed() {
  while (!stopping_.load()) {
    // POLLRDHUP reports the client's close; bytes the client sends meanwhile are read one at a
    // time and thrown away.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, kPollMs) > 0) {
      char byte;
      if (::recv(fd_, &byte, 1, 0) <= 0)
        return;
    }
  }
}

RawHttpServer::RawHttpServer(Handler handler, Turns turns)
    : handler_(std::move(handler)), turns_(turns) {
  listener_ = BindLoopback(port_);
  if (port_ == 0 || ::listen(listener_, 16) != 0) {
    port_ = 0;
    return;
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void RawHttpServer::Stop() {
  if (stopping_.exchange(true))
    return;
  // The acceptor is joined first, so workers_ stops growing before it is walked and joined below.
  if (acceptor_.joinable())
    acceptor_.join();
  {
    // Wakes a handler blocked in send to a client that no longer reads.
    std::lock_guard lock(mutex_);
    for (const int fd : fds_) {
      if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    }
  }
  for (std::thread& worker : workers_)
    worker.join();
  if (listener_ >= 0)
    ::close(listener_);
  listener_ = -1;
}

std::vector<std::string> RawHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawHttpServer::AcceptLoop() {
  while (!stopping_.load()) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    // Counted before any request arrives, so a connection that sends nothing still counts.
    ++connections_;
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      // Serve writes -1 into this slot when it closes the descriptor, so Stop skips numbers
      // already closed.
      index = fds_.size();
      fds_.push_back(client);
    }
    workers_.emplace_back([this, index, client] { Serve(index, client); });
  }
}

void RawHttpServer::Serve(std::size_t index, int fd) {
  std::string request;
  char buffer[2048];
  // A client that closes, or a stopping server, ends the loop early; the handler then never runs.
  while (request.find("\r\n\r\n") == std::string::npos && !stopping_.load()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  if (request.find("\r\n\r\n") != std::string::npos && !stopping_.load()) {
    // Deferred so that with kSideBySide no lock is taken; with kOneAtATime the lock is held until
    // the handler returns.
    std::unique_lock turn(handler_mutex_, std::defer_lock);
    if (turns_ == Turns::kOneAtATime)
      turn.lock();
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    RawConnection connection(fd, stopping_);
    handler_(request, connection);
  }
  // Closing and marking the slot under mutex_ keeps Stop from shutting down a number the system
  // has handed out again.
  std::lock_guard lock(mutex_);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  fds_[index] = -1;
}

RawListener::RawListener(bool listening, int backlog) {
  fd_ = BindLoopback(port_);
  if (listening && port_ != 0)
    ::listen(fd_, backlog);
}

RawListener::~RawListener() {
  for (const int client : clients_)
    ::close(client);
  if (fd_ >= 0)
    ::close(fd_);
}

void RawListener::FillQueue(int count) {
  for (int i = 0; i < count; ++i) {
    // Non-blocking, so connect returns at once even when the backlog is full; its result is
    // ignored.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    clients_.push_back(client);
  }
}

}  // namespace miravon::test
