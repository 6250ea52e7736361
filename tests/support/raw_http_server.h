// Hand-made network peers on 127.0.0.1 for tests that need what no real server library sends:
// a reply cut short, a lying length or range, silence, garbage. Well-behaved replies come from
// support/local_http_server.h instead.
//
// RawHttpServer accepts connections at a port of the system's choice, reads each request up to
// its empty line, records it exactly as it arrived and hands it with the connection to the
// test's handler, which sends whatever bytes it likes; the connection is closed when the handler
// returns. RawListener is a bound port where nobody ever answers: listening (the kernel queues
// the connections and nothing replies) or not (connections are refused).
//
// Threads: the test's thread owns each object. RawHttpServer accepts on a thread of its own and
// serves each connection on a thread of its own; with Turns::kOneAtATime (the default) the
// handlers run one after the other under the server's lock, so a handler may keep state of the
// test's without a lock of its own; with Turns::kSideBySide they run at once and must guard what
// they share. Requests() and connections() are safe from any thread. Stop (or the destructor)
// ends every connection, wakes a handler that waits in Send or StallUntilClosed, and joins all
// the threads.
#pragma once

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

// The start of "RANGE: bytes=N-" in a request (the name as the download engine writes it), or
// -1 without one.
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

// One accepted connection, given to the test's handler with the request.
class RawConnection {
 public:
  RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // Sends all of the bytes; false when the peer has gone or the server stops.
  bool Send(const std::string& bytes);
  // Says nothing more until the client closes the connection or the server stops.
  void StallUntilClosed();

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

class RawHttpServer {
 public:
  using Handler = std::function<void(const std::string& request, RawConnection& connection)>;
  enum class Turns { kOneAtATime, kSideBySide };

  explicit RawHttpServer(Handler handler, Turns turns = Turns::kOneAtATime);
  ~RawHttpServer() { Stop(); }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  // Ends every connection and joins the threads; a second call does nothing.
  void Stop();

  // 0 when no port could be bound.
  int port() const { return port_; }
  // The address of path (which starts with "/") on this server.
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Every request so far, each from its request line to the empty line, as sent.
  std::vector<std::string> Requests() const;
  // How many connections were accepted, whether or not a request came on them.
  int connections() const { return connections_.load(); }

 private:
  void AcceptLoop();
  void Serve(std::size_t index, int fd);

  Handler handler_;
  const Turns turns_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex handler_mutex_;          // held around each handler with Turns::kOneAtATime
  mutable std::mutex mutex_;          // guards fds_ and requests_
  std::vector<int> fds_;              // each connection's descriptor, -1 once closed
  std::vector<std::thread> workers_;  // the acceptor's until Stop has joined it
  std::vector<std::string> requests_;
};

// A TCP port bound on 127.0.0.1 where nobody answers. Listening, the kernel accepts connections
// into its backlog and nobody ever reads or replies; not listening, connections are refused.
class RawListener {
 public:
  explicit RawListener(bool listening, int backlog = 16);
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;
  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Opens count connections that nobody accepts, to fill the queue of a listener with a tiny
  // backlog; they are closed with the listener.
  void FillQueue(int count);

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

}  // namespace miravon::test
