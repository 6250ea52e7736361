// The stand-in service for the end-to-end tests: miravon-service with its demo catalogue on a
// free loopback port, started by the test and stopped at its end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "mpris_e2e_support.h"

extern char** environ;

namespace miravon::test {

// miravon-service --demo with its data in folder + "data", its log in folder + "service.log",
// and more_args after the others; stopped at the end.
class DemoService {
 public:
  explicit DemoService(const std::string& folder, const std::vector<std::string>& more_args = {})
      : data_(folder + "data/"), log_(folder + "service.log") {
    std::vector<std::string> args = {MIRAVON_SERVICE, "--port", "0", "--data", data_, "--demo"};
    args.insert(args.end(), more_args.begin(), more_args.end());
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (::posix_spawn(&pid_, MIRAVON_SERVICE, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) {
      const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+))");
      WaitFor(
          [&] {
            std::smatch match;
            const std::string text = Log();
            if (std::regex_search(text, match, listening))
              port_ = std::stoi(match[1]);
            return port_ > 0;
          },
          240s);
      // The service answers at once and makes its demo song files after; the tests play them.
      if (port_ > 0)
        WaitFor([&] { return Log().find("demo songs ready") != std::string::npos; }, 240s);
    }
  }
  ~DemoService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  int port() const { return port_; }
  const std::string& data() const { return data_; }
  std::string Log() const { return ReadFileBytes(log_).value_or(""); }
  // Whether any line of the log matches pattern.
  bool Logged(const std::string& pattern) const { return Count(pattern) > 0; }
  // How many lines of the log match pattern.
  long Count(const std::string& pattern) const {
    const std::string log = Log();
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator());
  }

 private:
  std::string data_;
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace miravon::test
