// The start-up steps that follow the main window's creation (10 to 32): the data folder, the
// version and the updater, the shared block, the folders, the settings, the skin, the device
// identity. They run once, in this order, under one failure guard; the window takes part only
// through the hooks (it dresses itself, resets its view, builds its skin menu). No Qt here.
//
// Threads: the steps run on the main thread; the updater they start is reaped by a job on the
// background runner given in the hooks (process_launch.h).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "core/ports/background_runner.h"
#include "platform/shared_memory.h"

namespace miravon {

class DeviceIdentityLibrary;

// What the steps reach outside themselves: the skin loader (it lives with the windows, as it
// reads the desktop's colours) and the main window. Every hook may stay empty.
struct StartupHooks {
  // Step 21: loads the skin file at path without writing the choice back; a bad colour value
  // throws.
  std::function<void(const std::string& path)> load_skin;
  // Step 22: the window takes its size, background and shape and dresses from the skin.
  std::function<void()> dress;
  // Step 23: the first view, no content window, empty song and time texts.
  std::function<void()> reset_view;
  // Step 31: makes the player the desktop's program for its file types, once (the hook reads
  // and writes IsReged itself).
  std::function<void()> associate_file_types;
  // Step 32: the window's last start-up state and its skin menu.
  std::function<void()> finish;
  // Step 13: the runner whose job reaps the updater when it ends (not owned); the updater is
  // started only when there is one.
  BackgroundRunner* reaper = nullptr;
};

// Thrown by a step that cannot go on; the guard turns it into one log record.
struct StartupFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StartupSteps {
 public:
  static constexpr char kShareBlockName[] = "Pelomap";
  static constexpr std::size_t kShareBlockSize = 1024;
  // The number of the last step: Run() got there when last_step() equals it.
  static constexpr int kLastStep = 32;

  // The shared block's name: kShareBlockName, unless MIRAVON_SHARE_BLOCK_NAME is set to a name
  // of letters, digits, ".", "_" and "-" (at most 200), which is taken instead. Tests that run
  // the program side by side each name their own block; the program never sets the variable.
  static std::string ShareBlockName();

  StartupSteps(DeviceIdentityLibrary& identity, StartupHooks hooks,
               std::string share_block_name = ShareBlockName());
  ~StartupSteps();
  StartupSteps(const StartupSteps&) = delete;
  StartupSteps& operator=(const StartupSteps&) = delete;

  // Runs steps 10 to 32. A failing step ends the run there with one log record (the last system
  // error's message, a blank, the failure's message); a shared block that cannot be made is only
  // logged, and the other steps still run.
  void Run();
  // The last step that completed (0 before Run).
  int last_step() const noexcept { return last_step_; }
  bool share_block_mapped() const noexcept { return share_block_.data() != nullptr; }
  // Shut-down: the shared block goes (also done on destruction).
  void Close() noexcept;

 private:
  void RunSteps();
  void CreateShareBlock();

  DeviceIdentityLibrary& identity_;
  StartupHooks hooks_;
  std::string share_block_name_;
  SharedMemoryBlock share_block_;
  int last_step_ = 0;
};

}  // namespace miravon
