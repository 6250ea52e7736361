// Times the download engine (the miravon-download tool) and curl -o fetching the same file from
// the same local server, one after the other in one run, and prints the ratio of their speeds;
// then three engines at once. The server is cpp-httplib on 127.0.0.1 serving a sparse file
// through pread, so the disk is touched only by the clients' writes. Each client is bounded by
// `timeout`; everything lives in a temporary folder removed at the end.
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

double Seconds(const std::chrono::steady_clock::time_point& began) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// Runs a shell command; its time in seconds, or a negative number when it failed.
double Timed(const std::string& command) {
  const auto began = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(began);
  return status == 0 ? seconds : -1.0;
}

// Runs the window load harness in one mode; its wall and CPU seconds, or negative ones when it
// failed.
std::pair<double, double> WindowLoad(const std::string& url, const char* mode) {
  const std::string command =
      "timeout 600 " + std::string(MIRAVON_WINDOW_LOAD) + " '" + url + "' " + mode + " 2>/dev/null";
  std::pair<double, double> figures{-1.0, -1.0};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[256] = {};
    while (std::fgets(line, sizeof line, pipe))
      std::sscanf(line, "wall %lf cpu %lf", &figures.first, &figures.second);
    if (::pclose(pipe) != 0)
      figures = {-1.0, -1.0};
  }
  return figures;
}

bool HasSize(const fs::path& file, std::uintmax_t size) {
  std::error_code error;
  return fs::file_size(file, error) == size && !error;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uintmax_t mib = argc > 1 ? std::stoull(argv[1]) : 1024;
  const std::uintmax_t size = mib << 20;
  const int rounds = 3;
  const fs::path folder =
      fs::temp_directory_path() / ("bench-download-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "source.bin";
  {
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      std::perror("source file");
      return 1;
    }
    ::close(fd);
  }

  httplib::Server server;
  server.Get("/file.bin", [&](const httplib::Request&, httplib::Response& response) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    response.set_content_provider(
        size, "application/octet-stream",
        [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::vector<char> buffer(std::min<std::size_t>(length, 256 * 1024));
          const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
          if (n <= 0)
            return false;
          return sink.write(buffer.data(), static_cast<std::size_t>(n));
        },
        [fd](bool) { ::close(fd); });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/file.bin";
  const std::string bound = "timeout 300 ";

  std::printf("fetching %ju MiB from %s, best of %d\n", mib, url.c_str(), rounds);
  double best_engine = 1e9, best_curl = 1e9;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    const fs::path by_engine = folder / "engine.bin", by_curl = folder / "curl.bin";
    const double engine = Timed(bound + MIRAVON_DOWNLOAD_TOOL + " '" + url + "' '" +
                                by_engine.string() + "' 2>/dev/null");
    ok = engine > 0 && HasSize(by_engine, size);
    fs::remove(by_engine);
    const double curl = Timed(bound + "curl -s -o '" + by_curl.string() + "' '" + url + "'");
    ok = ok && curl > 0 && HasSize(by_curl, size);
    fs::remove(by_curl);
    if (ok) {
      std::printf("  round %d: engine %.2f s, curl %.2f s\n", round + 1, engine, curl);
      best_engine = std::min(best_engine, engine);
      best_curl = std::min(best_curl, curl);
    }
  }
  if (ok) {
    const double mb = static_cast<double>(size) / 1048576.0;
    std::printf("engine: %.0f MiB/s   curl -o: %.0f MiB/s   ratio engine/curl: %.2f\n",
                mb / best_engine, mb / best_curl, best_curl / best_engine);
    // Three engines at once, as the download queue runs them.
    std::string three;
    for (int i = 0; i < 3; ++i) {
      three += bound + MIRAVON_DOWNLOAD_TOOL + " '" + url + "' '" +
               (folder / ("p" + std::to_string(i))).string() + "' 2>/dev/null & ";
    }
    const double parallel = Timed("bash -c \"" + three + "wait\"");
    for (int i = 0; i < 3; ++i)
      ok = ok && HasSize(folder / ("p" + std::to_string(i)), size);
    if (ok && parallel > 0)
      std::printf("three engines at once: %.2f s, %.0f MiB/s together\n", parallel,
                  3 * mb / parallel);
  }
  if (ok) {
    // The download queue's three transfers of the same file, CPU time of the whole process:
    // with nothing shown, then with the download window showing them (under the display given,
    // else Qt's offscreen platform). Best of three each, alternating.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::pair<double, double> engines{1e9, 1e9}, window{1e9, 1e9};
    for (int round = 0; round < rounds && ok; ++round) {
      const auto e = WindowLoad(url, "engines");
      const auto w = WindowLoad(url, "window");
      ok = e.first > 0 && w.first > 0;
      if (ok) {
        std::printf(
            "  round %d: queue alone %.2f s (CPU %.2f s), with the window %.2f s (CPU %.2f s)\n",
            round + 1, e.first, e.second, w.first, w.second);
        if (e.second < engines.second)
          engines = e;
        if (w.second < window.second)
          window = w;
      }
    }
    if (ok) {
      std::printf(
          "three queued transfers, queue alone: %.2f s wall, %.2f s CPU (%.0f%% of a core)\n",
          engines.first, engines.second, 100 * engines.second / engines.first);
      std::printf(
          "three queued transfers, window shown: %.2f s wall, %.2f s CPU (%.0f%% of a core)\n",
          window.first, window.second, 100 * window.second / window.first);
      std::printf("the window's share: %.2f s CPU, %.1f%% of a core over the transfer\n",
                  window.second - engines.second,
                  100 * (window.second - engines.second) / window.first);
    }
  }
  if (!ok)
    std::printf("a transfer failed\n");
  server.stop();
  serving.join();
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
