// miravon-service: the stand-in online service.
//   miravon-service [--config FILE] [--host H] [--port N] [--data DIR] [--demo] [--salt S]
//                   [--threads N] [--key-page-key K]
//   miravon-service admin [--config FILE] [--data DIR] COMMAND ...
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "admin.h"
#include "config_file.h"
#include "core/base/files.h"
#include "demo_seed.h"
#include "service.h"
#include "store.h"

#ifndef MIRAVON_RESOURCE_DIR
// Empty unless the build defines it; "--resources" can set it at run time.
#define MIRAVON_RESOURCE_DIR ""
#endif

namespace {

std::string DefaultDataDir() {
  // Used only when absolute; a relative or empty XDG_DATA_HOME is ignored, and without HOME the
  // folder is "./.local/share/miravon-service/".
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg == '/')
    return miravon::WithTrailingSlash(xdg) + "miravon-service/";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/miravon-service/";
}

constexpr char kUsage[] =
    "usage: miravon-service [--config FILE] [--host H] [--port N] [--data DIR] [--demo]\n"
    "                       [--salt S] [--threads N]\n"
    "       miravon-service admin [--config FILE] [--data DIR] COMMAND ...\n"
    "       miravon-service --help | --version\n"
    "Options on the command line win over the configuration file's keys (host, port, data, site,\n"
    "key_page_key, threads, trusted_proxy). \"miravon-service admin\" alone lists the commands.\n";

int Usage() {
  std::cerr << kUsage;
  // Status 2 marks a usage error, the same as a configuration file that fails to load.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace miravon::service;
  std::vector<std::string> args(argv + 1, argv + argc);
  // "--help" and "--version" count only as the sole argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "miravon-service " << MIRAVON_VERSION << "\n";
    return 0;
  }
  // "admin" must come first; removing it lets both modes share the parsing below.
  const bool admin = !args.empty() && args[0] == "admin";
  if (admin)
    args.erase(args.begin());

  std::string host = "127.0.0.1";
  int port = 8580;
  std::string data_dir = DefaultDataDir();
  std::string resource_dir = MIRAVON_RESOURCE_DIR;
  bool demo = false;
  ServiceOptions options;
  std::vector<std::string> rest;
  // The configuration file first, so that the command line's options win over it.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--config")
      continue;
    std::string error;
    const auto config = LoadServiceConfig(args[i + 1], error);
    if (!config) {
      std::cerr << "miravon-service: " << error << "\n";
      return 2;
    }
    // Each key replaces the default only when the file sets it.
    host = config->host.value_or(host);
    port = config->port.value_or(port);
    data_dir = config->data_dir.value_or(data_dir);
    options.site = config->site.value_or(options.site);
    options.key_page_key = config->key_page_key.value_or(options.key_page_key);
    options.threads = config->threads.value_or(options.threads);
    options.trusted_proxies = config->trusted_proxies.value_or(options.trusted_proxies);
    // Both words are removed so the second loop does not see them.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      // An option lacking its value matches no branch: refused in serve mode, passed on in admin
      // mode.
      const bool has_value = i + 1 < args.size();
      if (arg == "--data" && has_value) {
        data_dir = args[++i];
      } else if (!admin && arg == "--port" && has_value) {
        // A non-number makes stoi throw, caught below as a usage error.
        port = std::stoi(args[++i]);
        if (port < 0 || port > 65535)
          return Usage();
      } else if (!admin && arg == "--host" && has_value) {
        host = args[++i];
      } else if (!admin && arg == "--salt" && has_value) {
        options.report_salt = args[++i];
      } else if (!admin && arg == "--threads" && has_value) {
        // At least one thread: "--threads 0" gives 1.
        options.threads = std::max(1, std::stoi(args[++i]));
      } else if (!admin && arg == "--resources" && has_value) {
        resource_dir = args[++i];
      } else if (!admin && arg == "--key-page-key" && has_value) {
        options.key_page_key = args[++i];
      } else if (!admin && arg == "--demo") {
        demo = true;
      } else if (admin) {
        rest.push_back(arg);
      } else {
        return Usage();
      }
    }
  } catch (const std::exception&) {
    return Usage();
  }

  // The trailing slash lets "service.db" and other names be appended directly.
  data_dir = miravon::WithTrailingSlash(data_dir);
  if (!miravon::CreateFolderPath(data_dir)) {
    std::cerr << "miravon-service: cannot create the data folder " << data_dir << "\n";
    return 1;
  }
  options.data_dir = data_dir;
  try {
    ServiceStore store(data_dir + "service.db");
    if (admin)
      return RunAdmin(store, data_dir, rest, std::cout, std::cerr);
    // Rows are seeded before binding, so they exist for the first request; only the song files
    // come later.
    const std::vector<DemoFile> demo_files =
        demo ? SeedDemo(store, data_dir, resource_dir) : std::vector<DemoFile>();

    // SIGINT and SIGTERM are taken by one thread with sigwait, which stops the server; every
    // other thread has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before any thread starts, so every thread made afterwards inherits the mask and only
    // sigwait takes these signals.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    ServiceServer server(store, options);
    // A negative result means failure; otherwise the log line shows the returned port, not the
    // requested one.
    const int bound = server.Bind(host, port);
    if (bound < 0) {
      std::cerr << "miravon-service: cannot listen on " << host << ":" << port << "\n";
      return 1;
    }
    // The signal set is copied into the thread; server is captured by reference and outlives the
    // join.
    std::thread signal_thread([&server, stop_signals] {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      server.Stop();
    });
    std::cerr << "miravon-service: listening on http://" << host << ":" << bound << " (data "
              << data_dir << ")" << std::endl;
    // The demo song files are made while the service already answers.
    std::atomic<bool> stop_demo_files{false};
    // Without --demo the list is empty, MakeDemoFiles gets nothing to do, and no ready line is
    // printed.
    std::thread demo_file_thread([&demo_files, &stop_demo_files, demo] {
      MakeDemoFiles(demo_files, stop_demo_files);
      if (demo && !stop_demo_files)
        std::cerr << "miravon-service: demo songs ready" << std::endl;
    });
    // Blocks until Stop is called from the signal thread or serving fails.
    const bool ran = server.Run();
    // Set before the join so an unfinished demo file run ends early instead of holding up
    // shutdown.
    stop_demo_files = true;
    demo_file_thread.join();
    // Run also ends on its own failure: wake the signal thread so it can be joined. SIGTERM is
    // blocked in every thread and taken by that thread's sigwait: it ends the wait, not the
    // thread.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    pthread_kill(signal_thread.native_handle(), SIGTERM);
    signal_thread.join();
    std::cerr << "miravon-service: stopped" << std::endl;
    // Exit status 1 when Run reported failure, even after a clean stop of both threads.
    return ran ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "miravon-service: " << e.what() << "\n";
    return 1;
  }
}
