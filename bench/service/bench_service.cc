// bench_service: a load driver for the stand-in service. It starts miravon-service --demo on a
// free loopback port in a temporary data folder, adds the bench accounts, then runs N client
// threads (64 by default) for a fixed time (60 s by default). Each client signs in and then
// loops over the login chain, price checks, purchases and ranged reads of the bought files. At
// the end it prints requests per second, latency percentiles and the error count, and checks
// the points ledger: every account's balance must equal its start plus the install bonus it was
// granted minus the prices of the songs it was given a download address for (no lost or doubled
// charge), and the service's own "admin check-ledger" must agree.
//
//   bench_service [--clients N] [--seconds S] [--accounts A] [--service PATH]
//
// Threads: each client thread owns its curl handle and its figures; the purchase records of an
// account are shared by the clients of that account under one lock.
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef MIRAVON_SERVICE_PATH
#define MIRAVON_SERVICE_PATH "miravon-service"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kStartPoints = 1000;
constexpr char kPassword[] = "bench-pw";

struct Reply {
  long status = 0;
  std::string body;
  bool ok = false;  // the transfer itself worked
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The text content of the service's text replies: what lies between <body> and </body>, with
// the few entities the service writes undone.
std::string BodyText(const std::string& html) {
  const auto open = html.find("<body>");
  const auto close = html.rfind("</body>");
  if (open == std::string::npos || close == std::string::npos || close < open)
    return html;
  std::string text = html.substr(open + 6, close - open - 6);
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += 1)
      text.replace(at, std::strlen(from), to);
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class Client {
 public:
  Client() : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // a cookie store of its own
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  }
  ~Client() { curl_easy_cleanup(curl_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One GET, timed; range is "a-b" or empty.
  Reply Get(const std::string& url, const std::string& range = {}) {
    Reply reply;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
    const auto started = Clock::now();
    reply.ok = curl_easy_perform(curl_) == CURLE_OK;
    latencies_us.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    if (!reply.ok || reply.status >= 400)
      ++errors;
    return reply;
  }

  std::vector<std::int64_t> latencies_us;
  std::int64_t errors = 0;
  std::int64_t unexpected = 0;  // replies of the wrong form

 private:
  CURL* curl_;
};

struct Account {
  std::string name;
  std::mutex lock;
  std::set<int> bought;    // songs a download address was given for
  std::int64_t bonus = 0;  // the install bonus granted
};

struct Service {
  pid_t pid = -1;
  int port = 0;
};

int RunCommand(const std::vector<std::string>& args, const std::string& out_file) {
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Service StartService(const std::string& binary, const std::string& data, const std::string& log) {
  Service service;
  const std::vector<std::string> args = {binary, "--port", "0", "--data", data, "--demo"};
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&service.pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    service.pid = -1;
    return service;
  }
  posix_spawn_file_actions_destroy(&actions);
  // "miravon-service: listening on http://127.0.0.1:PORT (data ...)"
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline && service.port == 0) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("listening on http://127.0.0.1:");
      if (at != std::string::npos)
        service.port = std::atoi(line.c_str() + at + 30);
    }
    if (service.port == 0) {
      int status = 0;
      if (waitpid(service.pid, &status, WNOHANG) == service.pid) {
        service.pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return service;
}

std::int64_t Percentile(std::vector<std::int64_t>& sorted, double p) {
  if (sorted.empty())
    return 0;
  const std::size_t index =
      std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 64;
  int seconds = 60;
  int account_count = 16;
  std::string binary = MIRAVON_SERVICE_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--clients")
      clients = std::clamp(std::atoi(argv[i + 1]), 1, 512);
    else if (arg == "--seconds")
      seconds = std::clamp(std::atoi(argv[i + 1]), 1, 600);
    else if (arg == "--accounts")
      account_count = std::clamp(std::atoi(argv[i + 1]), 1, 512);
    else if (arg == "--service")
      binary = argv[i + 1];
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  signal(SIGPIPE, SIG_IGN);

  char pattern[] = "/tmp/bench_service.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string data = dir + "/data";
  std::filesystem::create_directories(data);

  // The accounts: each shared by clients / accounts clients, so that charges of one account
  // race each other.
  std::vector<Account> accounts(account_count);
  for (int a = 0; a < account_count; ++a) {
    accounts[a].name = "bench" + std::to_string(a);
    if (RunCommand({binary, "admin", "--data", data, "add-user", accounts[a].name, kPassword,
                    accounts[a].name, std::to_string(kStartPoints)},
                   dir + "/admin.log") != 0) {
      std::cerr << "bench_service: cannot add the bench accounts (see " << dir << "/admin.log)\n";
      return 1;
    }
  }
  RunCommand({binary, "admin", "--data", data, "add-user", "pricer", kPassword, "pricer", "0"},
             dir + "/admin.log");

  const Service service = StartService(binary, data, dir + "/service.log");
  if (service.pid < 0 || service.port == 0) {
    std::cerr << "bench_service: the service did not start (see " << dir << "/service.log)\n";
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(service.port);

  // The price of every song, asked by an account that owns nothing: a quote never charges.
  std::map<int, std::int64_t> prices;
  {
    Client pricer;
    pricer.Get(base + "/servlet/UserLoginPlayer?email=pricer&password=" + kPassword);
    int missing_in_a_row = 0;
    for (int sid = 1; missing_in_a_row < 20 && sid < 10000; ++sid) {
      const auto lines = Lines(
          BodyText(pricer.Get(base + "/servlet/PlayerDownload1?sid=" + std::to_string(sid)).body));
      if (lines.empty() || lines[0] == "-2" || lines[0] == "-1") {
        ++missing_in_a_row;
        continue;
      }
      missing_in_a_row = 0;
      prices[sid] = std::atoll(lines[0].c_str());
    }
  }
  if (prices.empty()) {
    std::cerr << "bench_service: the demo catalogue has no songs\n";
    return 1;
  }
  std::vector<int> song_ids;
  for (const auto& [sid, price] : prices)
    song_ids.push_back(sid);
  std::cout << "service on " << base << ", " << clients << " clients over " << account_count
            << " accounts, " << seconds << " s, " << song_ids.size() << " songs\n";

  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<Client>> figures(clients);
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    figures[c] = std::make_unique<Client>();
    threads.emplace_back([&, c] {
      Client& client = *figures[c];
      Account& account = accounts[c % account_count];
      std::mt19937 random(static_cast<unsigned>(c) * 7919u + 1);
      std::uniform_int_distribution<std::size_t> pick(0, song_ids.size() - 1);
      const auto text = [&](const std::string& path) {
        return Lines(BodyText(client.Get(base + path).body));
      };
      while (!stop.load(std::memory_order_relaxed)) {
        // The login chain: 1 -> 7 -> 8 -> 10 -> 9.
        auto login =
            text("/servlet/UserLoginPlayer?email=" + account.name + "&password=" + kPassword);
        if (login.empty() || login[0] != "0") {
          ++client.unexpected;
          continue;
        }
        const auto install = text("/servlet/PlayerPoint?op=install");
        if (install.size() >= 2 && install[0] == "1") {
          std::lock_guard lock(account.lock);
          account.bonus += std::atoll(install[1].c_str());
        }
        const auto info = text("/servlet/UserInfoPlayer");
        if (info.size() < 4)
          ++client.unexpected;
        client.Get(base + "/servlet/UserPlayList");
        client.Get(base + "/servlet/PlayerInfo");
        for (int round = 0; round < 4 && !stop.load(std::memory_order_relaxed); ++round) {
          // Price checks, then a purchase and ranged reads of what it gave.
          for (int q = 0; q < 3; ++q)
            text("/servlet/PlayerDownload1?sid=" + std::to_string(song_ids[pick(random)]));
          const int sid = song_ids[pick(random)];
          const auto bought = text("/servlet/PlayerDownload2?sid=" + std::to_string(sid));
          if (bought.size() < 3 || bought[0] != "0")
            continue;  // short of points: nothing charged
          {
            std::lock_guard lock(account.lock);
            account.bought.insert(sid);
          }
          const Reply head = client.Get(bought[2], "0-4095");
          if (head.status != 206 || head.body.size() != 4096)
            ++client.unexpected;
          const Reply middle = client.Get(bought[2], "8192-16383");
          if (middle.status != 206 && middle.status != 416)
            ++client.unexpected;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& t : threads)
    t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

  std::vector<std::int64_t> all;
  std::int64_t errors = 0;
  std::int64_t unexpected = 0;
  for (const auto& f : figures) {
    all.insert(all.end(), f->latencies_us.begin(), f->latencies_us.end());
    errors += f->errors;
    unexpected += f->unexpected;
  }
  std::sort(all.begin(), all.end());
  std::printf("requests        %zu in %.1f s\n", all.size(), elapsed);
  std::printf("requests/s      %.0f\n", static_cast<double>(all.size()) / elapsed);
  std::printf("latency p50     %.2f ms\n", Percentile(all, 0.50) / 1000.0);
  std::printf("latency p99     %.2f ms\n", Percentile(all, 0.99) / 1000.0);
  std::printf("latency max     %.2f ms\n", all.empty() ? 0.0 : all.back() / 1000.0);
  std::printf("errors          %lld (transport or HTTP >= 400), %lld unexpected replies\n",
              static_cast<long long>(errors), static_cast<long long>(unexpected));

  // The ledger, seen from the clients: start + bonus - prices of the distinct songs bought.
  int mismatched = 0;
  std::int64_t charged = 0;
  Client checker;
  for (Account& account : accounts) {
    std::int64_t expected = kStartPoints + account.bonus;
    for (const int sid : account.bought)
      expected -= prices[sid];
    charged += kStartPoints + account.bonus - expected;
    checker.Get(base + "/servlet/UserLoginPlayer?email=" + account.name + "&password=" + kPassword);
    const auto info = Lines(BodyText(checker.Get(base + "/servlet/UserInfoPlayer").body));
    const std::int64_t balance = info.size() >= 4 ? std::atoll(info[3].c_str()) : -1;
    if (balance != expected) {
      ++mismatched;
      std::printf("ledger: %s holds %lld points, expected %lld\n", account.name.c_str(),
                  static_cast<long long>(balance), static_cast<long long>(expected));
    }
  }
  kill(service.pid, SIGTERM);
  int status = 0;
  waitpid(service.pid, &status, 0);
  const int ledger =
      RunCommand({binary, "admin", "--data", data, "check-ledger"}, dir + "/ledger.log");
  std::printf("charges         %lld points over %d accounts; balances %s\n",
              static_cast<long long>(charged), account_count,
              mismatched == 0 ? "match the charges" : "DO NOT match the charges");
  std::printf("check-ledger    %s\n", ledger == 0 ? "consistent" : "INCONSISTENT");

  std::filesystem::remove_all(dir);
  curl_global_cleanup();
  return mismatched == 0 && ledger == 0 && errors == 0 ? 0 : 1;
}
