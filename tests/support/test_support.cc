/*
 * Implements the shared test helpers. TempDir makes a unique folder with mkdtemp and removes it
 * recursively when destroyed. ScriptedPrompter takes the prompter slot while it lives and hands it
 * back when destroyed, answering from its queue and logging each request. The file helpers move
 * whole files in binary and throw when a file cannot be opened, and SilentWave builds a complete
 * WAV file in memory.
 */
#include "support/test_support.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/base/files.h"
#include "core/base/log.h"

namespace miravon::test {

TempDir::TempDir() {
  // mkdtemp fills in the trailing XXXXXX in place, so the pattern needs a writable buffer ending
  // in exactly those six characters.
  std::string pattern = (std::filesystem::temp_directory_path() / "miravon-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Removal errors go into a discarded error_code, so the destructor does not throw even when the
  // folder is already gone.
  std::filesystem::remove_all(path_, ignored);
}

// The prompter that was installed before is kept and put back by the destructor. Nested
// ScriptedPrompters must therefore be destroyed in reverse order.
ScriptedPrompter::ScriptedPrompter(int default_answer)
    : previous_(InstallPrompter(this)), default_answer_(default_answer) {}

ScriptedPrompter::~ScriptedPrompter() {
  InstallPrompter(previous_);
}

int ScriptedPrompter::Ask(const PromptRequest& request) {
  asked_.push_back(request);
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // A box with only an OK button gets kAnswerOk whatever the default is. Queued answers are used
  // before either.
  return request.buttons == PromptButtons::kOk ? kAnswerOk : default_answer_;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TodaysLogText(const std::string& folder) {
  const std::string file = DailyLog(folder).FileFor(std::chrono::system_clock::now());
  return FileExists(file) ? ReadFile(file) : std::string();
}

std::string SilentWave(int milliseconds) {
  const auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  // At 8000 samples per second and 2 bytes per sample, each millisecond takes 16 bytes. For
  // example, 250 ms gives 4000 data bytes and a RIFF size of 4036, which is the data plus 36
  // header bytes.
  const std::uint32_t data = 16 * static_cast<std::uint32_t>(milliseconds);
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

}  // namespace miravon::test
