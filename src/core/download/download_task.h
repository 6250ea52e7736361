// The download task record TDownTask, the task list TDownFileList that owns such records, and
// the rule that turns a name from the service into a safe file or folder name.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

// The states of a task in memory.
inline constexpr int kTaskReadBack = -1;  // read back at start-up, not started in this run
// 0 waiting, 1 downloading, 2 paused, 3 failed, 4 finished: kTaskWaiting... of the data layer.

struct TDownTask {
  std::int32_t Id = 0;
  std::string Url;
  std::int32_t FileID = 0;
  std::string FileName;  // the name shown in the lists
  std::string FileSave;  // the full local path
  std::string FileType;  // the extension of FileSave with its dot
  std::string LrcUrl;
  std::string LrcFile;
  std::int64_t FileSize = 0;  // 0 until known
  std::int64_t Download = 0;  // bytes in the local file
  std::int64_t StartDownload = 0;
  std::int64_t Speed = 0;  // bytes per second of the current transfer
  int State = 0;
  std::int64_t StartTick = 0;  // milliseconds of the queue's clock
  int Retries = 0;
};

// The status word and state picture a task shows for its state.
struct TaskLook {
  const char* word;
  int picture;
};
TaskLook LookOf(int state) noexcept;

// An ordered list of tasks with its own (recursive) lock; records live as long as they are
// listed, so a pointer taken under the lock stays valid until Remove or Clear.
class TDownFileList {
 public:
  // A new record with these values, appended; none when a listed task has the same Url
  // (compared ignoring letter case).
  TDownTask* Add(std::int32_t id, std::int64_t file_size, std::string_view lrc_file,
                 std::string_view lrc_url, std::string_view file_type, std::string_view file_save,
                 std::string_view file_name, std::string_view url, std::int32_t file_id, int state,
                 std::int64_t download);
  void Remove(const TDownTask* task);
  void Clear();
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  // True when a task is saved to path (compared ignoring letter case).
  bool HasSavePath(std::string_view path) const;
  TDownTask* FindById(std::int32_t id) const;
  std::size_t Count() const;
  // The tasks in list order.
  std::vector<TDownTask*> Tasks() const;

 private:
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<TDownTask>> tasks_;
};

// A name from the service made fit to be one file or folder name: "/", "\", NUL and control
// characters become "_", and the result is cut to at most 200 bytes (at a character boundary;
// a name with an extension of up to 16 bytes keeps it and loses bytes of its stem instead).
// None for a name that is empty, "." or ".." (before or after the replacement), which would
// name no file or the folder above.
std::optional<std::string> SafeFileName(std::string_view name);

// The file name part of a path (after the last "/").
std::string FileNamePart(std::string_view path);
// The extension of a path's file name with its dot, or empty.
std::string ExtensionOf(std::string_view path);

}  // namespace miravon
