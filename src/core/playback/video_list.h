// TVideoList: the rows of the video window and the video being played. Each row keeps the full
// path of its file and shows the file name up to its first "."; the current index is the row
// playing, -1 when none. The next and previous videos step the current index and are what the
// main window's "next" and "previous" play while in video mode.
//
// Threads: the list belongs to the main thread. FolderVideos only reads a folder and may run on
// any thread (the window runs it on a worker).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace miravon {

class TVideoList {
 public:
  struct Row {
    std::string path;
    std::string caption;
  };

  // Replaces the rows; nothing is current afterwards.
  void Fill(const std::vector<std::string>& paths);
  // Adds rows at the end, leaving those there alone; paths already listed are not added twice.
  // Returns the index of the first of the given paths (added or found), -1 when paths is empty.
  int Append(const std::vector<std::string>& paths);
  void Clear();

  // The next row's path, which becomes current; empty on the last row (or with no rows), and
  // then the current index stays.
  std::string NextVideo();
  // The previous row's path, which becomes current; empty when the current index is 0, -1 or
  // outside the rows.
  std::string PreviousVideo();

  int current_index() const noexcept { return current_; }
  // Any value is kept; only an index inside the rows names a row.
  void set_current_index(int index) noexcept { current_ = index; }
  const std::vector<Row>& rows() const noexcept { return rows_; }
  int size() const noexcept { return static_cast<int>(rows_.size()); }
  bool empty() const noexcept { return rows_.empty(); }
  // The path of a row; empty outside the rows.
  std::string PathAt(int index) const;
  int IndexOf(std::string_view path) const;

  // The file name up to its first "." ("my.clip.avi" is "my"); the whole name without one.
  static std::string Caption(std::string_view path);
  // The files of one folder (not its sub-folders) whose upper-cased names contain ".AVI" or
  // ".WMV", as folder + name, sorted by name. Empty when the folder cannot be read.
  static std::vector<std::string> FolderVideos(const std::string& folder);
  // The video files among paths, in their order: each file passing the video-type test, and for
  // each folder its FolderVideos.
  static std::vector<std::string> VideosAmong(const std::vector<std::string>& paths);

 private:
  std::vector<Row> rows_;
  int current_ = -1;
};

}  // namespace miravon
