// The gate in front of the service's request threads: connections wait in one epoll set, at no
// cost of a thread, until a whole request head has arrived, and only then take a worker. So slow
// heads, idle keep-alive connections and connections that never send anything cannot hold the
// threads that answer everyone else.
//
// A waiting connection (new, or kept alive between requests) has a deadline: it is closed when it
// sends nothing within the idle time, and answered 408 and closed when its head is not whole
// within the head deadline counted from its first byte. The set of waiting connections is
// bounded: past the bound the one that has waited longest is closed. Connections with a whole
// head wait for a worker in a bounded queue; past that bound a newcomer is answered 503. A worker
// reads the rest of a request (its body) under a deadline too, answers it, and hands the
// connection back to the set (or serves the next request at once when its bytes are read).
//
// Threads: Admit runs on cpp-httplib's listening thread. One front thread owns the epoll set and
// the deadlines; `workers` threads serve. Every connection belongs to exactly one of the waiting
// set, the ready queue or one worker; the set, the queue and the list of sockets being served
// are guarded by mutex_, and a socket is closed only under mutex_ after it left them, so Stop()
// never shuts down a descriptor number that was reused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Stream;
}

namespace miravon::service {

struct GateOptions {
  int workers = 32;
  std::chrono::milliseconds idle_timeout{5000};    // waiting for the first byte of a request
  std::chrono::milliseconds head_deadline{5000};   // from a request's first byte to its whole head
  std::chrono::milliseconds body_deadline{10000};  // reading the rest once a worker has it
  std::chrono::milliseconds write_timeout{5000};   // each write of a reply
  std::size_t max_waiting = 2048;                  // connections waiting for a head
  std::size_t max_ready = 256;                     // whole heads waiting for a worker
  std::size_t max_head_bytes = 16384;
  int max_requests_per_connection = 100;
};

// Answers one request read from the stream; `last` asks for "Connection: close". Returns false
// when the connection must end (also when the client asked for that).
using ServeOneRequest = std::function<bool(httplib::Stream& stream, bool last)>;

class ConnectionGate {
 public:
  ConnectionGate(GateOptions options, ServeOneRequest serve);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Starts the front and the workers (once).
  void Start();
  // Takes an accepted socket; the gate owns it from here.
  void Admit(int fd);
  // Closes every connection and joins the threads. Safe to call twice.
  void Stop();

  struct Counts {
    std::size_t waiting = 0;
    std::size_t ready = 0;
    std::size_t serving = 0;
  };
  Counts counts() const;

  struct Connection;  // one client connection and the bytes read past its last request

 private:
  void FrontLoop();
  void WorkerLoop();
  void Serve(std::unique_ptr<Connection> connection);
  // mutex_ held: puts a connection in the waiting set under a new key.
  void WaitLocked(std::unique_ptr<Connection> connection);
  void ExamineLocked(std::uint64_t key);
  void SweepLocked();
  void MakeReadyLocked(std::map<std::uint64_t, std::unique_ptr<Connection>>::iterator at);

  const GateOptions options_;
  const ServeOneRequest serve_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool started_ = false;
  bool stopping_ = false;
  std::uint64_t next_key_ = 1;
  std::map<std::uint64_t, std::unique_ptr<Connection>> waiting_;  // by key: oldest first
  std::deque<std::unique_ptr<Connection>> ready_;
  std::set<int> serving_;  // sockets a worker holds

  std::thread front_;
  std::vector<std::thread> workers_;
};

}  // namespace miravon::service
