#include "core/playback/play_object.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/app/files.h"
#include "core/app/run_state.h"
#include "core/app/utilities.h"
#include "core/metadata/mp3_read.h"
#include "core/metadata/tag_presence.h"
#include "core/ports/prompter.h"

namespace miravon {
namespace {

constexpr std::int64_t kUnitsPerMs = 10000;
constexpr int kSilence = -10000;

class PlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Copies source from offset to its end into target, in pieces.
void CopyTail(const std::string& source, std::uint64_t offset, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!in || !out)
    throw PlaybackError("cannot make the stripped copy " + target);
  in.seekg(static_cast<std::streamoff>(offset));
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    out.write(buffer, in.gcount());
  }
  if (!out.flush())
    throw PlaybackError("cannot write the stripped copy " + target);
}

void Tell(PromptIcon icon, const std::string& text) {
  CurrentPrompter().Ask({"提示", text, icon, PromptButtons::kOk});
}

}  // namespace

TPlayObject::TPlayObject(MediaFramework& framework, const TimerFactory& timers,
                         std::string file_name, std::uintptr_t owner_window, int video_width,
                         int video_height)
    : file_name_(std::move(file_name)),
      video_width_(video_width),
      video_height_(video_height),
      owner_window_(owner_window),
      graph_(framework.CreateGraph()) {
  tick_timer_ = timers(std::chrono::milliseconds(200), [this] { ClockTick(); });
  tick_timer_->SetEnabled(true);
  if (file_name_.find(".mp3") != std::string::npos) {
    not_mp3_ = 0;
    frame_reader_ = std::make_unique<TMP3Read>(file_name_);
  }
}

TPlayObject::~TPlayObject() {
  try {
    Stop();
  } catch (...) {
    // Nothing to report while going away.
  }
  tick_timer_.reset();
  graph_.reset();
  frame_reader_.reset();
  if (!copy_path_.empty())
    std::remove(copy_path_.c_str());
}

int TPlayObject::VolumeForFraction(double fraction) noexcept {
  return static_cast<int>(std::trunc(std::sqrt(fraction) * 5000)) - 5000;
}

std::int64_t TPlayObject::ReaderDurationMs() const noexcept {
  return frame_reader_ ? frame_reader_->Duration() / kUnitsPerMs : 0;
}

bool TPlayObject::RenderWithRetry() {
  const MediaGraph::RenderResult first = graph_->RenderFile(file_name_);
  if (first != MediaGraph::RenderResult::kError)
    return first == MediaGraph::RenderResult::kSuccess;
  if (!mp3_mode() || !HasAnyTag(file_name_))
    return false;
  if (frame_reader_->FirstFrameOffset() < 0 ||
      static_cast<std::uint64_t>(frame_reader_->FirstFrameOffset()) >= frame_reader_->file_size()) {
    return false;
  }
  const std::size_t slash = file_name_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : file_name_.substr(0, slash + 1);
  copy_path_ = folder + std::to_string(TickCount()) + ".mp3";
  CopyTail(file_name_, static_cast<std::uint64_t>(frame_reader_->FirstFrameOffset()), copy_path_);
  // The failed render may have left the graph half built: start it afresh for the copy.
  graph_->Deactivate();
  graph_->Activate();
  return graph_->RenderFile(copy_path_) == MediaGraph::RenderResult::kSuccess;
}

bool TPlayObject::Open() {
  if (!FileExists(file_name_)) {
    Tell(PromptIcon::kInformation, "要播放的文件：" + file_name_ + " 已经不存在，无法播放！");
    return false;
  }
  if (graph_->active())
    return true;
  try {
    clock_.exchange(0);
    graph_->Activate();
    const bool rendered = RenderWithRetry();
    if (!graph_->Run())
      throw PlaybackError("the media framework refused to run");
    if (rendered) {
      playing_ = true;
      audio_ = graph_->HasAudio();
      video_ = graph_->HasVideo();
      if (video_)
        graph_->SetVideoOwner(owner_window_, 0, 0, video_width_, video_height_);
    }
    return rendered;
  } catch (const std::exception&) {
    graph_->Deactivate();
    Tell(PromptIcon::kError, IsFileLocked(file_name_) ? "文件正在被其他程序使用，不能播放！"
                                                      : "目前程序不支持本文件格式！");
    return false;
  }
}

void TPlayObject::Pause() {
  tick_timer_->SetEnabled(false);
  graph_->Pause();
}

void TPlayObject::Resume() {
  tick_timer_->SetEnabled(true);
  if (graph_->Run())
    playing_ = true;
}

void TPlayObject::Stop() {
  if (!graph_->active())
    return;
  if (graph_->Stop())
    playing_ = false;
  graph_->Deactivate();
}

void TPlayObject::Seek(double fraction) {
  if (!(fraction >= 0 && fraction <= 1) || !graph_->active())
    return;
  const std::int64_t stop = graph_->StopPosition();
  const auto target = static_cast<std::int64_t>(std::trunc(fraction * static_cast<double>(stop)));
  if (mp3_mode()) {
    clock_.exchange(
        static_cast<std::int32_t>(std::trunc(fraction * static_cast<double>(ReaderDurationMs()))));
  }
  graph_->SetCurrentPosition(target);
}

void TPlayObject::SetVolume(double fraction) {
  if (muted_ || !(fraction >= 0 && fraction <= 1) || !audio_)
    return;
  graph_->SetVolume(VolumeForFraction(fraction));
}

void TPlayObject::Mute() {
  if (audio_)
    graph_->SetVolume(kSilence);
  muted_ = true;
}

std::int64_t TPlayObject::Position() {
  if (!graph_->active())
    return 0;
  if (mp3_mode())
    return clock_.load();
  return graph_->CurrentPosition() / kUnitsPerMs;
}

std::int64_t TPlayObject::Duration() {
  if (!graph_->active())
    return 0;
  if (mp3_mode())
    return ReaderDurationMs();
  return graph_->Duration() / kUnitsPerMs;
}

void TPlayObject::FullScreenOn() {
  if (video_)
    graph_->SetFullScreen(true);
}

void TPlayObject::FullScreenOff() {
  if (video_)
    graph_->SetFullScreen(false);
}

void TPlayObject::SetVideoSize(int width, int height) {
  if (video_)
    graph_->SetVideoPosition(0, 0, width, height);
}

void TPlayObject::SetVideoVisible(bool visible) {
  if (video_)
    graph_->SetVideoVisible(visible);
}

void TPlayObject::ClockTick() noexcept {
  if (!graph_->active() || !mp3_mode())
    return;
  const std::int32_t now = clock_.load();
  if (now < ReaderDurationMs())
    clock_.exchange(now + 200);
}

}  // namespace miravon
