// Helpers shared by the tests: a temporary folder removed at the end, a prompter with scripted
// answers that records what was asked, and small file writers.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/prompter.h"

namespace miravon::test {

// A fresh folder under the temporary folder, removed with everything in it on destruction.
// path() ends in "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

// Installed for its lifetime. Answers come from the queue; when it is empty, OK for plain
// boxes and the given default for questions.
class ScriptedPrompter final : public Prompter {
 public:
  explicit ScriptedPrompter(int default_answer = kAnswerOk);
  ~ScriptedPrompter() override;
  int Ask(const PromptRequest& request) override;
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<PromptRequest>& asked() const { return asked_; }
  void Clear() { asked_.clear(); }

 private:
  Prompter* previous_;
  int default_answer_;
  std::deque<int> answers_;
  std::vector<PromptRequest> asked_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// A silent 8 kHz 16-bit mono WAV file of the given length.
std::string SilentWave(int milliseconds);
// What today's daily log in folder holds (empty when there is none yet).
std::string TodaysLogText(const std::string& folder);

}  // namespace miravon::test
