// A hand-made HTTP server on 127.0.0.1 for the download engine's tests: it records every request
// exactly as it arrived and lets each test answer with any bytes at all (a lying length, a wrong
// range, a reply cut short, silence), which a real server library would refuse to send.
// One connection at a time, closed after each reply.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace miravon::test {

// The bytes of a made-up file: any range can be produced without holding the file.
inline char FileByte(std::int64_t index) {
  return static_cast<char>((index * 7 + index / 251) & 0xFF);
}
inline std::string FileBytes(std::int64_t first, std::int64_t end) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(end - first));
  for (std::int64_t i = first; i < end; ++i)
    bytes.push_back(FileByte(i));
  return bytes;
}

class RawHttpServer;

// One accepted connection, given to the test's handler with the request.
class RawConnection {
 public:
  RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // Sends all of the bytes; false when the peer has gone.
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Says nothing more until the client closes the connection or the server stops.
  void StallUntilClosed() {
    while (!stopping_.load()) {
      pollfd p{fd_, POLLIN | POLLRDHUP, 0};
      if (::poll(&p, 1, 20) > 0) {
        char byte;
        if (::recv(fd_, &byte, 1, 0) <= 0)
          return;
      }
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

class RawHttpServer {
 public:
  using Handler = std::function<void(const std::string& request, RawConnection& connection)>;

  explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawHttpServer() {
    stopping_.store(true);
    thread_.join();
    ::close(fd_);
  }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Every request so far, each from its request line to the empty line, as sent.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stopping_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0)
        continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0)
        continue;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos && !stopping_.load()) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 20) <= 0)
          continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      if (request.find("\r\n\r\n") != std::string::npos) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        RawConnection connection(client, stopping_);
        handler_(request, connection);
      }
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The start of "RANGE: bytes=N-" in a request, or -1 without one.
inline std::int64_t RequestedStart(const std::string& request) {
  const std::string key = "RANGE: bytes=";
  const std::size_t at = request.find(key);
  if (at == std::string::npos)
    return -1;
  return std::stoll(request.substr(at + key.size()));
}

inline bool IsHead(const std::string& request) {
  return request.rfind("HEAD ", 0) == 0;
}

}  // namespace miravon::test
