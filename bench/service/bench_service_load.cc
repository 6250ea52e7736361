// bench_service_load: the stand-in service against clients that hold connections and read big
// files. It starts miravon-service --demo on a free loopback port in a temporary data folder and
// makes the first demo song 100 MiB long (zeros after its frames). Then:
//
//   1. held connections: it keeps 300 idle connections (never a byte sent) and 40 slow-head
//      connections (one byte of a request head a second) open, opening a new one whenever the
//      service closes one, while 8 normal clients send requests (one connection each, kept
//      alive) for S seconds; it prints their latency percentiles and failures (a request not
//      answered within 10 s is a failure).
//   2. ranged reads: 32 clients read one byte each of the 100 MiB song at once, from the signed
//      address of its play list, for a few rounds; it prints the service's peak resident memory
//      (VmHWM) before and after.
//
//   bench_service_load [--seconds S] [--service PATH]
//
// Threads: each normal client and each ranged reader owns its curl handle and figures; one
// holder thread owns the held sockets.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef MIRAVON_SERVICE_PATH
#define MIRAVON_SERVICE_PATH "miravon-service"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct Fetch {
  long status = 0;
  std::string body;
  bool ok = false;
};

Fetch Get(CURL* curl, const std::string& url, const char* range = nullptr) {
  Fetch fetch;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetch.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_RANGE, range);
  fetch.ok = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetch.status);
  return fetch;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
  return fd;
}

// True while the peer has not closed the socket (data it sent is read and dropped).
bool StillOpen(int fd) {
  char buffer[512];
  while (true) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0)
      continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

std::int64_t ResidentKiB(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0)
      return std::atoll(line.c_str() + std::string(field).size());
  return -1;
}

std::int64_t Percentile(const std::vector<std::int64_t>& sorted, double p) {
  if (sorted.empty())
    return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20;
  std::string binary = MIRAVON_SERVICE_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds")
      seconds = std::clamp(std::atoi(argv[i + 1]), 1, 600);
    else if (arg == "--service")
      binary = argv[i + 1];
  }
  signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  char folder_template[] = "/tmp/bench-service-load-XXXXXX";
  const std::string folder = std::string(mkdtemp(folder_template)) + "/";
  const std::string data = folder + "data/";
  const std::string log = folder + "service.log";
  std::filesystem::create_directories(data);

  pid_t pid = -1;
  {
    const std::vector<std::string> args = {binary, "--port", "0", "--data", data, "--demo"};
    std::vector<char*> raw;
    for (const auto& a : args)
      raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, raw.data(), environ) != 0) {
      std::cerr << "cannot start " << binary << "\n";
      return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  int port = 0;
  const std::string song_file = data + "songs/demo-1.mp3";
  for (int i = 0; i < 1200 && (port == 0 || !std::filesystem::exists(song_file)); ++i) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line))
      if (const auto at = line.find("listening on http://127.0.0.1:"); at != std::string::npos)
        port = std::atoi(line.c_str() + at + 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (port == 0) {
    std::cerr << "the service did not start; see " << log << "\n";
    kill(pid, SIGTERM);
    return 1;
  }
  std::filesystem::resize_file(song_file, 100ull << 20);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  // 1. Held connections and normal clients.
  std::atomic<bool> holding{true};
  std::atomic<long> reopened{0};
  std::thread holder([&] {
    const std::string head = "GET /servlet/PlayerInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    std::vector<int> idle(300, -1), slow(40, -1);
    std::vector<std::size_t> sent(40, 0);
    while (holding) {
      for (int& fd : idle)
        if (fd < 0 || !StillOpen(fd)) {
          if (fd >= 0) {
            close(fd);
            ++reopened;
          }
          fd = Connect(port);
        }
      for (std::size_t i = 0; i < slow.size(); ++i) {
        if (slow[i] < 0 || !StillOpen(slow[i])) {
          if (slow[i] >= 0) {
            close(slow[i]);
            ++reopened;
          }
          slow[i] = Connect(port);
          sent[i] = 0;
        }
        if (slow[i] >= 0) {
          const char byte = sent[i] < head.size() ? head[sent[i]] : 'a';
          if (send(slow[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
            ++sent[i];
        }
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (int fd : idle)
      if (fd >= 0)
        close(fd);
    for (int fd : slow)
      if (fd >= 0)
        close(fd);
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::mutex figures_lock;
  std::vector<std::int64_t> latencies;
  long failures = 0;
  std::vector<std::thread> clients;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      CURL* curl = curl_easy_init();
      std::vector<std::int64_t> mine;
      long failed = 0;
      while (Clock::now() < end) {
        const auto start = Clock::now();
        const Fetch fetch = Get(curl, base + "/servlet/PlayerInfo");
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (!fetch.ok || fetch.status != 200)
          ++failed;
        else
          mine.push_back(took.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      curl_easy_cleanup(curl);
      std::lock_guard lock(figures_lock);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
      failures += failed;
    });
  for (auto& client : clients)
    client.join();
  holding = false;
  holder.join();
  std::sort(latencies.begin(), latencies.end());
  std::printf("service on %s; 300 idle + 40 slow-head connections held, 8 normal clients, %d s\n",
              base.c_str(), seconds);
  std::printf("answered        %zu requests, %ld failed (not answered within 10 s or an error)\n",
              latencies.size(), failures);
  std::printf("latency p50     %.2f ms\n", Percentile(latencies, 0.50) / 1000.0);
  std::printf("latency p99     %.2f ms\n", Percentile(latencies, 0.99) / 1000.0);
  std::printf("latency max     %.2f ms\n", latencies.empty() ? 0.0 : latencies.back() / 1000.0);
  std::printf("held reopened   %ld (closed by the service)\n", reopened.load());

  // 2. Ranged reads of the 100 MiB song from the address its play list gives.
  CURL* curl = curl_easy_init();
  const Fetch list = Get(curl, base + "/servlet/UserSongPlayer?usid=1");
  curl_easy_cleanup(curl);
  std::string address;
  if (const auto at = list.body.find("<songUrl>"); at != std::string::npos) {
    address = list.body.substr(at + 9, list.body.find("</songUrl>", at) - at - 9);
    for (auto amp = address.find("&amp;"); amp != std::string::npos; amp = address.find("&amp;"))
      address.replace(amp, 5, "&");
  }
  const std::int64_t rss_before = ResidentKiB(pid, "VmHWM:");
  std::atomic<long> range_failures{0};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 32; ++r)
    readers.emplace_back([&, r] {
      CURL* handle = curl_easy_init();
      for (int round = 0; round < 4; ++round) {
        const std::string at = std::to_string((static_cast<std::int64_t>(r) * 3 + round) << 20);
        const Fetch fetch = Get(handle, address, (at + "-" + at).c_str());
        if (!fetch.ok || fetch.status != 206 || fetch.body.size() != 1)
          ++range_failures;
        ++reads;
      }
      curl_easy_cleanup(handle);
    });
  for (auto& reader : readers)
    reader.join();
  const std::int64_t rss_after = ResidentKiB(pid, "VmHWM:");
  std::printf("ranged reads    %ld one-byte reads of a 100 MiB song by 32 clients, %ld failed\n",
              reads.load(), range_failures.load());
  std::printf("peak RSS        %.1f MiB before the reads, %.1f MiB after\n", rss_before / 1024.0,
              rss_after / 1024.0);

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(folder);
  curl_global_cleanup();
  const bool good = failures == 0 && range_failures == 0 && !latencies.empty() &&
                    Percentile(latencies, 0.99) < 50000 && rss_after < 100 * 1024;
  std::printf("result          %s\n",
              good ? "held (p99 < 50 ms, RSS < 100 MiB, no failures)" : "NOT held");
  return good ? 0 : 1;
}
