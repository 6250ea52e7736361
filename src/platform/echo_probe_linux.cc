/*
 * Sends one reachability echo at a time on a worker thread and posts its true/false outcome
 * through the main-thread queue. Send stores a request under the mutex and wakes Run. Run calls
 * Probe outside the lock, clears probing_ and posts the result with a weak token, so a destroyed
 * probe's callback is skipped. Probe tries ICMP in kAuto mode and falls back to a TCP connect.
 * Both wait in WaitFor, which also polls the eventfd the destructor writes.
 */
#include "platform/echo_probe_linux.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace miravon {
namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Closes its descriptor on scope exit, so each early return releases the socket; copying is
// deleted so the descriptor is closed only once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct AddrInfoFree {
  void operator()(addrinfo* info) const noexcept { freeaddrinfo(info); }
};

// Gives the first IPv4 address of host, with port zero, and copies only that first entry; nullopt
// for an empty host, a failed lookup or no result.
std::optional<sockaddr_in> ResolveIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return std::nullopt;
  std::unique_ptr<addrinfo, AddrInfoFree> owner(found);
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  return address;
}

// Sums the bytes as big-endian 16-bit words, pads an odd last byte with a zero low byte, folds the
// carries and complements. Bytes 08 00 00 01 sum to 0x0801 and give 0xF7FE, returned in network
// order so it can be stored in the header as is.
std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2)
    sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16)
    sum = (sum & 0xffff) + (sum >> 16);
  return htons(static_cast<std::uint16_t>(~sum & 0xffff));
}

constexpr std::size_t kEchoSize = sizeof(icmphdr) + 16;

// Starts at the process id and advances by one per echo, wrapping at 65535, so successive echoes
// carry different sequences for reply matching.
std::uint16_t NextSequence() {
  static std::atomic<std::uint16_t> sequence{static_cast<std::uint16_t>(getpid())};
  return sequence.fetch_add(1);
}

bool IsRefusal(int error) {
  return error == EACCES || error == EPERM || error == EPROTONOSUPPORT || error == EAFNOSUPPORT ||
         error == ESOCKTNOSUPPORT;
}

}  // namespace

LinuxEchoProbe::LinuxEchoProbe(MainThreadQueue& main_thread, std::string fallback_host,
                               int fallback_port, Method method)
    : main_thread_(main_thread),
      fallback_host_(std::move(fallback_host)),
      fallback_port_(fallback_port),
      method_(method),
      alive_(std::make_shared<char>(0)) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0)
    throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  // The worker gets its token here: alive_ itself is reset by the destructor on the main thread.
  thread_ = std::thread([this, token = std::weak_ptr<char>(alive_)] { Run(token); });
}

// Order matters: alive_ goes first so outcomes already posted find their token expired; quit_ with
// the notify ends Run's wait; the eventfd write makes WaitFor return nullopt, so nothing more is
// posted; the join comes before the eventfd is closed.
LinuxEchoProbe::~LinuxEchoProbe() {
  alive_.reset();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  thread_.join();
  close(wake_fd_);
}

// probing_ stays true until Run has finished Probe, so a Send in that time, or after destruction
// began, is dropped and its callback never runs.
void LinuxEchoProbe::Send(const std::string& host, int timeout_ms, Result on_result) {
  {
    std::lock_guard lock(mutex_);
    if (probing_ || quit_)
      return;  // the previous echo is still out: this one is not sent
    probing_ = true;
    request_ = Request{host, timeout_ms, std::move(on_result)};
  }
  wake_.notify_one();
}

void LinuxEchoProbe::Run(const std::weak_ptr<char>& token) {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || request_.has_value(); });
      if (quit_)
        return;
      request = std::move(*request_);
      request_.reset();
    }
    const std::optional<bool> outcome = Probe(request);
    {
      std::lock_guard lock(mutex_);
      probing_ = false;
    }
    // Without an outcome the callback is dropped uncalled. probing_ is already clear here, so the
    // callback may itself call Send.
    if (outcome && request.on_result) {
      main_thread_.Post([token, on_result = std::move(request.on_result), echo = *outcome] {
        if (!token.expired())
          on_result(echo);
      });
    }
  }
}

// Once a refusal sets icmp_refused_, nothing resets it, so later probes go straight to TCP. A
// refusal found in this call falls through to TCP at once, so the caller still gets an outcome.
std::optional<bool> LinuxEchoProbe::Probe(const Request& request) {
  if (method_ == Method::kAuto && !icmp_refused_) {
    const std::optional<bool> outcome = IcmpEcho(request);
    if (!icmp_refused_)
      return outcome;
  }
  return TcpEcho(request.timeout_ms);
}

// The remaining time is recomputed on each pass, so an EINTR restart does not stretch the
// deadline. The eventfd is checked before fd, so destruction wins even when fd is ready too. A
// poll error counts as a time-out.
std::optional<bool> LinuxEchoProbe::WaitFor(int fd, short events, long long deadline_ms) const {
  for (;;) {
    const long long left = deadline_ms - NowMs();
    if (left <= 0)
      return false;
    pollfd fds[2] = {{fd, events, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return false;
    if (fds[1].revents)
      return std::nullopt;
    if (ready > 0)
      return true;
  }
}

std::optional<bool> LinuxEchoProbe::IcmpEcho(const Request& request) {
  const std::optional<sockaddr_in> address = ResolveIpv4(request.host);
  if (!address)
    return std::nullopt;
  bool raw = false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0 && IsRefusal(errno)) {
    raw = true;
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  }
  if (fd < 0) {
    // Set only when the last socket failure is itself a refusal; any other error lets ICMP be
    // tried again on the next probe.
    icmp_refused_ = IsRefusal(errno);
    return std::nullopt;
  }
  const Fd socket_fd(fd);

  // Datagram sockets get their identifier from the kernel, which also delivers only the
  // replies that carry it; a raw socket sees every ICMP message and checks its own.
  const std::uint16_t id =
      static_cast<std::uint16_t>(getpid() ^ reinterpret_cast<std::uintptr_t>(this));
  const std::uint16_t sequence = NextSequence();
  unsigned char packet[kEchoSize] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.code = 0;
  header.un.echo.id = htons(id);
  header.un.echo.sequence = htons(sequence);
  std::memcpy(packet, &header, sizeof header);
  std::memcpy(packet + sizeof header, "miravon-echo-tst", 16);
  header.checksum = Checksum(packet, sizeof packet);
  std::memcpy(packet, &header, sizeof header);
  if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&*address),
             sizeof *address) < 0) {
    return std::nullopt;  // nothing went out: no outcome to report
  }

  const long long deadline = NowMs() + request.timeout_ms;
  unsigned char reply[1500];
  for (;;) {
    const std::optional<bool> ready = WaitFor(fd, POLLIN, deadline);
    if (!ready || !*ready)
      return ready;
    const ssize_t size = recv(fd, reply, sizeof reply, 0);
    if (size < 0) {
      if (errno == EINTR || errno == EAGAIN)
        continue;
      return false;  // an error answer (unreachable, refused)
    }
    std::size_t offset = 0;
    if (raw) {
      if (static_cast<std::size_t>(size) < sizeof(iphdr))
        continue;
      iphdr ip{};
      std::memcpy(&ip, reply, sizeof ip);
      offset = static_cast<std::size_t>(ip.ihl) * 4;
    }
    if (static_cast<std::size_t>(size) < offset + sizeof(icmphdr))
      continue;
    icmphdr answer{};
    std::memcpy(&answer, reply + offset, sizeof answer);
    // A datagram socket's identifier is the kernel's, so only the sequence is compared there; a
    // raw socket also checks id.
    const bool ours =
        ntohs(answer.un.echo.sequence) == sequence && (!raw || ntohs(answer.un.echo.id) == id);
    if (answer.type == ICMP_ECHOREPLY && ours)
      return true;
    // A raw socket sees all ICMP traffic. An error message counts only when the echo header it
    // quotes, behind its own copy of the IP header, has our id and sequence; anything else is
    // skipped.
    if (raw && answer.type != ICMP_ECHOREPLY && answer.type != ICMP_ECHO) {
      // An error message quotes the start of the echo it answers.
      const std::size_t quoted = offset + sizeof(icmphdr);
      if (static_cast<std::size_t>(size) < quoted + sizeof(iphdr))
        continue;
      iphdr inner{};
      std::memcpy(&inner, reply + quoted, sizeof inner);
      const std::size_t inner_icmp = quoted + static_cast<std::size_t>(inner.ihl) * 4;
      if (static_cast<std::size_t>(size) < inner_icmp + sizeof(icmphdr))
        continue;
      icmphdr original{};
      std::memcpy(&original, reply + inner_icmp, sizeof original);
      if (ntohs(original.un.echo.id) == id && ntohs(original.un.echo.sequence) == sequence)
        return false;
    } else if (!raw && answer.type != ICMP_ECHOREPLY) {
      return false;
    }
  }
}

// Only the first resolved address of the fallback host is tried, and the request's host is not
// used. nullopt when the host or port is invalid, resolution fails, no socket opens or the probe
// is being destroyed.
std::optional<bool> LinuxEchoProbe::TcpEcho(int timeout_ms) const {
  if (fallback_host_.empty() || fallback_port_ <= 0 || fallback_port_ > 65535)
    return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(fallback_port_);
  if (getaddrinfo(fallback_host_.c_str(), port.c_str(), &hints, &found) != 0 || !found)
    return std::nullopt;
  std::unique_ptr<addrinfo, AddrInfoFree> owner(found);
  const Fd fd(socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0)
    return std::nullopt;
  const long long deadline = NowMs() + timeout_ms;
  if (connect(fd.get(), found->ai_addr, found->ai_addrlen) == 0)
    return true;
  if (errno != EINPROGRESS)
    return false;  // refused or unreachable at once
  const std::optional<bool> ready = WaitFor(fd.get(), POLLOUT, deadline);
  if (!ready || !*ready)
    return ready;
  // Once the socket is writable, SO_ERROR holds the connect's outcome: 0 when connected, otherwise
  // the error, such as ECONNREFUSED.
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
    return false;
  return error == 0;
}

}  // namespace miravon
