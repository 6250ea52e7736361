#include "platform/media_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/install_places.h"
#include "platform/media_module.h"

#ifndef MIRAVON_MEDIA_MODULE_BUILD_DIR
#define MIRAVON_MEDIA_MODULE_BUILD_DIR ""
#endif
#ifndef MIRAVON_INSTALL_LIBDIR
#define MIRAVON_INSTALL_LIBDIR ""
#endif
#ifndef MIRAVON_LIBDIR_FROM_BINDIR
#define MIRAVON_LIBDIR_FROM_BINDIR ""
#endif

namespace miravon {
namespace {

constexpr char kModuleFile[] = "miravon-media.so";

struct ModuleState {
  std::once_flag once;
  const MediaModuleApi* api = nullptr;
  std::string error;
  // The thread StartMediaInBackground runs; joined when the process ends.
  std::thread thread;
  ~ModuleState() {
    if (thread.joinable())
      thread.join();
  }
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

void Open(ModuleState& state) {
  // $MIRAVON_MEDIA_MODULE when set (a packager's own place); else beside the program first (the
  // build tree's program), then the install's module folder taken from the program's own
  // (wherever the install was unpacked), then where the build tree keeps it (for tests), then
  // where the build was configured to install it.
  std::vector<std::string> candidates;
  if (const char* chosen = std::getenv("MIRAVON_MEDIA_MODULE"); chosen && *chosen) {
    candidates.push_back(chosen);
  } else {
    const std::string program_folder = ProgramFolder();
    const std::string installed =
        *MIRAVON_LIBDIR_FROM_BINDIR ? PlaceFrom(program_folder, MIRAVON_LIBDIR_FROM_BINDIR) : "";
    for (const std::string& folder :
         {program_folder, installed, std::string(MIRAVON_MEDIA_MODULE_BUILD_DIR),
          std::string(MIRAVON_INSTALL_LIBDIR)}) {
      if (!folder.empty())
        candidates.push_back(folder + "/" + kModuleFile);
    }
  }
  std::string reasons;
  for (const std::string& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) {
      reasons += (reasons.empty() ? "" : "; ") + path + " does not exist";
      continue;
    }
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      reasons += std::string(reasons.empty() ? "" : "; ") + dlerror();
      continue;
    }
    const auto entry =
        reinterpret_cast<MiravonMediaModuleEntry>(dlsym(handle, MIRAVON_MEDIA_MODULE_ENTRY));
    if (!entry) {
      reasons += (reasons.empty() ? "" : "; ") + path + " has no entry";
      dlclose(handle);
      continue;
    }
    // Never closed: GStreamer's threads and the module's own run until the process ends.
    state.api = entry();
    return;
  }
  state.error = "the media module " + std::string(kModuleFile) + " cannot be opened: " +
                (reasons.empty() ? std::string("no place to look") : reasons);
}

// Stands in for the framework when the module is missing: every file fails to load, with the
// reason as the engine's words.
class UnavailableGraph final : public MediaGraph {
 public:
  UnavailableGraph(MainThreadQueue& main, std::string reason)
      : main_(main), reason_(std::move(reason)), alive_(std::make_shared<char>(0)) {}
  void SetEventSink(MediaEventSink sink) override { sink_ = std::move(sink); }
  void Activate() override { active_ = true; }
  void Deactivate() noexcept override { active_ = false; }
  bool active() const noexcept override { return active_; }
  void Render(const std::string&) override {
    // Like a real graph, the answer comes on a later turn of the main loop.
    std::weak_ptr<char> token = alive_;
    main_.Post([this, token] {
      if (token.expired() || !sink_)
        return;
      MediaEvent event;
      event.kind = MediaEvent::Kind::kRendered;
      event.result = MediaEvent::RenderResult::kError;
      event.text = reason_;
      sink_(event);
    });
  }
  void SetPlaySpan(std::int64_t, std::int64_t) override {}
  void SetFollowingSpans(std::vector<std::int64_t>) override {}
  void SetNext(const std::string&, std::int64_t, std::int64_t) override {}
  void SetLoudness(LoudnessMode) override {}
  bool Run() override { return false; }
  bool Pause() override { return false; }
  bool Stop() override { return false; }
  std::int64_t StopPosition() override { return 0; }
  std::int64_t CurrentPosition() override { return 0; }
  std::int64_t Duration() override { return 0; }
  void SetCurrentPosition(std::int64_t) override {}
  bool HasAudio() const override { return false; }
  void SetVolume(int) override {}
  bool HasVideo() const override { return false; }
  void SetVideoOwner(std::function<std::uintptr_t()>, int, int, int, int) override {}
  void SetVideoPosition(int, int, int, int) override {}
  void SetFullScreen(bool) override {}
  void SetVideoVisible(bool) override {}

 private:
  MainThreadQueue& main_;
  std::string reason_;
  MediaEventSink sink_;
  bool active_ = false;
  std::shared_ptr<char> alive_;
};

class UnavailableFramework final : public MediaFramework {
 public:
  UnavailableFramework(MainThreadQueue& main, std::string reason)
      : main_(main), reason_(std::move(reason)) {}
  std::unique_ptr<MediaGraph> CreateGraph() override {
    return std::make_unique<UnavailableGraph>(main_, reason_);
  }
  MainThreadQueue& main_thread() noexcept override { return main_; }

 private:
  MainThreadQueue& main_;
  std::string reason_;
};

// The framework the program holds from the start; the module's own is made with the first graph,
// so making the player opens nothing.
class ModuleMediaFramework final : public MediaFramework {
 public:
  explicit ModuleMediaFramework(MainThreadQueue& main) : main_(main) {}
  std::unique_ptr<MediaGraph> CreateGraph() override {
    if (!framework_) {
      if (const MediaModuleApi* api = MediaModule())
        framework_ = api->make_framework(main_);
      else
        framework_ = std::make_unique<UnavailableFramework>(main_, MediaModuleError());
    }
    framework_->set_render_timeout(render_timeout());
    return framework_->CreateGraph();
  }
  MainThreadQueue& main_thread() noexcept override { return main_; }

 private:
  MainThreadQueue& main_;
  std::unique_ptr<MediaFramework> framework_;
};

}  // namespace

void StartMediaInBackground() {
  ModuleState& state = State();
  if (state.thread.joinable())
    return;
  state.thread = std::thread([] {
    if (const MediaModuleApi* api = MediaModule())
      api->ensure_gstreamer();
  });
}

const MediaModuleApi* MediaModule() {
  ModuleState& state = State();
  std::call_once(state.once, [&state] { Open(state); });
  return state.api;
}

std::string MediaModuleError() {
  MediaModule();
  return State().error;
}

std::unique_ptr<MediaFramework> MakeMediaFramework(MainThreadQueue& main) {
  return std::make_unique<ModuleMediaFramework>(main);
}

bool MediaCanReadHttp() {
  const MediaModuleApi* api = MediaModule();
  return api && api->can_read_http();
}

bool MediaHasFlashPlayer(int version) {
  const MediaModuleApi* api = MediaModule();
  return api && api->has_flash_player(version);
}

std::function<std::unique_ptr<FlashMovie>()> FlvMovieMaker() {
  return []() -> std::unique_ptr<FlashMovie> {
    const MediaModuleApi* api = MediaModule();
    return api ? api->make_flv_movie() : nullptr;
  };
}

}  // namespace miravon
