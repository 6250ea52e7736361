/*
 * Holds the task records and their list: TDownFileList owns each TDownTask through a unique_ptr
 * under one recursive lock, so a record never moves when the vector grows and a pointer handed out
 * stays usable until Remove or Clear destroys it. Url and save-path lookups fold ASCII case, while
 * Id lookups are exact. The free functions give a state its word and picture and turn service
 * names and paths into file names and extensions.
 */
#include "core/download/download_task.h"

#include <algorithm>

namespace miravon {
namespace {

// Only ASCII A to Z are folded; every other byte, each byte of a UTF-8 sequence included, must
// match exactly, and texts of different lengths never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

}  // namespace

TaskLook LookOf(int state) noexcept {
  switch (state) {
    case 0:
      return {"等待", 6};
    case 1:
      return {"下载", 3};
    case 3:
      return {"出错", 5};
    case 4:
      return {"已完成", 11};
    // Any state other than 0, 1, 3 and 4 also shows as paused.
    default:  // -1 and 2
      return {"暂停", 4};
  }
}

TDownTask* TDownFileList::Add(std::int32_t id, std::int64_t file_size, std::string_view lrc_file,
                              std::string_view lrc_url, std::string_view file_type,
                              std::string_view file_save, std::string_view file_name,
                              std::string_view url, std::int32_t file_id, int state,
                              std::int64_t download) {
  // The duplicate check and the append happen in one lock hold, so two adds of the same Url cannot
  // both pass the check.
  std::lock_guard lock(mutex_);
  for (const auto& task : tasks_) {
    if (EqualsIgnoringCase(task->Url, url))
      return nullptr;
  }
  auto task = std::make_unique<TDownTask>();
  task->Id = id;
  task->FileSize = file_size;
  task->LrcFile = lrc_file;
  task->LrcUrl = lrc_url;
  task->FileType = file_type;
  task->FileSave = file_save;
  task->FileName = file_name;
  task->Url = url;
  task->FileID = file_id;
  task->State = state;
  task->Download = download;
  tasks_.push_back(std::move(task));
  return tasks_.back().get();
}

void TDownFileList::Remove(const TDownTask* task) {
  std::lock_guard lock(mutex_);
  // Matches by address, not by Id; a pointer that is not listed changes nothing, and a matched
  // record is destroyed, so every pointer to it then dangles.
  std::erase_if(tasks_, [task](const auto& listed) { return listed.get() == task; });
}

void TDownFileList::Clear() {
  std::lock_guard lock(mutex_);
  tasks_.clear();
}

bool TDownFileList::HasSavePath(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(tasks_.begin(), tasks_.end(),
                     [path](const auto& task) { return EqualsIgnoringCase(task->FileSave, path); });
}

TDownTask* TDownFileList::FindById(std::int32_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& task : tasks_) {
    if (task->Id == id)
      return task.get();
  }
  return nullptr;
}

std::size_t TDownFileList::Count() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

std::vector<TDownTask*> TDownFileList::Tasks() const {
  std::lock_guard lock(mutex_);
  // A copy of the pointers, so a pass can walk it while the list changes, but a task removed
  // meanwhile must be looked up again with FindById before use.
  std::vector<TDownTask*> tasks;
  tasks.reserve(tasks_.size());
  for (const auto& task : tasks_)
    tasks.push_back(task.get());
  return tasks;
}

std::optional<std::string> SafeFileName(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    safe.push_back(byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' ? '_' : c);
  }
  constexpr std::size_t kMaxBytes = 200;
  constexpr std::size_t kMaxExtensionBytes = 16;
  if (safe.size() > kMaxBytes) {
    // The extension (a short tail after the last dot, not the whole name) stays: the stem is cut.
    const std::size_t dot = safe.rfind('.');
    // A dot at position 0 starts the name rather than an extension, and a tail longer than 16
    // bytes is cut along with the stem.
    std::string extension;
    if (dot != std::string::npos && dot > 0 && safe.size() - dot <= kMaxExtensionBytes)
      extension = safe.substr(dot);
    // A 300-byte name ending in ".mp3" keeps those 4 bytes and cuts at 196; if byte 196 is a UTF-8
    // continuation byte the cut moves back to its character's lead byte, so the result is shorter
    // than 200.
    std::size_t cut = kMaxBytes - extension.size();
    // Never end inside a UTF-8 sequence: back up over continuation bytes to a lead byte.
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
      --cut;
    safe.resize(cut);
    safe += extension;
  }
  if (safe.empty() || safe == "." || safe == "..")
    return std::nullopt;
  return safe;
}

std::string FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Only "/" separates; a backslash stays in the name part.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionOf(std::string_view path) {
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  // The dot is sought in the name part alone, so "a.b/c" has no extension and "x.tar.gz" gives
  // ".gz".
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace miravon
