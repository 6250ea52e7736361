#include "app/startup_steps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "platform/device_identity.h"
#include "platform/process_launch.h"

namespace miravon {
namespace {

// One record: the last system error's message, a blank, the failure's message.
void LogFailure(const std::string& message) {
  WriteLogQuietly(std::string(std::strerror(errno)) + " " + message);
}

// A name the shm object can carry as it stands: no "/", no blank, nothing to escape.
bool IsPlainBlockName(std::string_view name) {
  if (name.empty() || name.size() > 200)
    return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain)
      return false;
  }
  return true;
}

}  // namespace

std::string StartupSteps::ShareBlockName() {
  const char* chosen = std::getenv("MIRAVON_SHARE_BLOCK_NAME");
  if (chosen != nullptr && IsPlainBlockName(chosen))
    return chosen;
  return kShareBlockName;
}

StartupSteps::StartupSteps(DeviceIdentityLibrary& identity, StartupHooks hooks,
                           std::string share_block_name)
    : identity_(identity),
      hooks_(std::move(hooks)),
      share_block_name_(std::move(share_block_name)) {}

StartupSteps::~StartupSteps() {
  Close();
}

void StartupSteps::Close() noexcept {
  share_block_.Close();
}

void StartupSteps::Run() {
  try {
    RunSteps();
  } catch (const std::exception& e) {
    LogFailure(e.what());
  }
}

void StartupSteps::RunSteps() {
  last_step_ = 10;
  // 11. The data folder was fixed by process entry (it is needed to load the identity
  // library); make sure it exists.
  const AppPaths& paths = Paths();
  if (!CreateFolderPath(paths.AppDir))
    throw StartupFailure("cannot create " + paths.AppDir);
  last_step_ = 11;
  // 12-13. The version, then the updater, started without a shell and without waiting.
  AppVersion() = LoadVersion(paths.AppDir);
  if (!FileExists(paths.AppDir + kVersionIni))
    WriteFileAtomically(paths.AppDir + kVersionIni, "");
  if (hooks_.reaper)
    StartDetached(*hooks_.reaper, paths.AppDir + LoadUpdaterName(paths.AppDir), {"test"});
  last_step_ = 13;
  // 14-16. The banner's local page is Paths().AdPage; the lyric bitmap, the play lock and the
  // search type are the window's from its creation.
  // 17. The connected state.
  AppRunState().IsOnline = IsInternetConnected();
  last_step_ = 17;
  // 18. The shared block other processes look for. Nothing of the program needs it, so a block
  // that cannot be made (another user's of the same name, no /dev/shm) is only logged.
  CreateShareBlock();
  // 19. The folders, one level each.
  for (const std::string& folder : {paths.LrcDir, paths.DownDir, paths.UserFaceDir}) {
    if (!DirectoryExists(folder) && !CreateFolder(folder))
      throw StartupFailure("cannot create " + folder);
  }
  last_step_ = 19;
  // 20. The settings.
  AppSettings() = LoadSettings(paths.AppDir + kSystemIni, paths.AppDir);
  last_step_ = 20;
  // 21. The skin the settings name, without writing the choice back. A bad colour value throws
  // and ends the start-up here, logged.
  if (hooks_.load_skin)
    hooks_.load_skin(paths.AppDir + AppSettings().CurrSkinFile);
  last_step_ = 21;
  // 22.
  if (hooks_.dress)
    hooks_.dress();
  last_step_ = 22;
  // 23.
  if (hooks_.reset_view)
    hooks_.reset_view();
  last_step_ = 23;
  // 24-25. The drive lists and the removable-device watcher, and the search-results window,
  // are created here once the device watcher and the service pages exist.
  // 26. The machine identity. The two key requests that go with it (tags 3 and 6) are the
  // service link's, once the device bonus points are handled.
  if (const auto id = identity_.ReadDeviceId())
    AppRunState().DeviceId = *id;
  last_step_ = 26;
  // 27. Map the shared block; a failed view closes it.
  if (share_block_.is_open())
    share_block_.Map();
  last_step_ = 27;
  // 28-30. The hidden page browsers, the "PlayerInfo" request and the remembered login are the
  // service link's: the composition root makes it right after these steps.
  // 31. The file associations, on the first run (IsReged false) only.
  if (hooks_.associate_file_types)
    hooks_.associate_file_types();
  last_step_ = 31;
  // 32.
  if (hooks_.finish)
    hooks_.finish();
  last_step_ = kLastStep;
}

void StartupSteps::CreateShareBlock() {
  if (!share_block_.Create(share_block_name_, kShareBlockSize))
    LogFailure("cannot create shared memory " + share_block_name_);
}

}  // namespace miravon
