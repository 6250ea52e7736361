/*
 * Holds the video window's rows as path and caption pairs, plus the index of the row playing, and
 * finds video files on disk. Fill and Append build the rows, with IndexOf's linear scan on exact
 * paths keeping each path listed once. NextVideo and PreviousVideo move the current index, and
 * FolderVideos and VideosAmong gather paths without touching any list.
 */
#include "core/playback/video_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/base/utilities.h"
#include "core/text/natural_order.h"

namespace miravon {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name counts when ".AVI" or ".WMV" appears anywhere in it, not only at its end, so "a.avi.txt"
// counts too.
bool IsListedVideoName(std::string_view name) {
  const std::string upper = Upper(name);
  return upper.find(".AVI") != std::string::npos || upper.find(".WMV") != std::string::npos;
}

}  // namespace

void TVideoList::Fill(const std::vector<std::string>& paths) {
  rows_.clear();
  // Resetting before appending keeps an index from the old rows from naming a row of the new ones.
  current_ = -1;
  Append(paths);
}

int TVideoList::Append(const std::vector<std::string>& paths) {
  int first = -1;
  for (const std::string& path : paths) {
    int index = IndexOf(path);
    if (index < 0) {
      rows_.push_back({path, Caption(path)});
      index = size() - 1;
    }
    // Only the first given path sets the result: for paths {a, b} with a already at row 2, Append
    // returns 2 even when b is added.
    if (first < 0)
      first = index;
  }
  return first;
}

void TVideoList::Clear() {
  rows_.clear();
  current_ = -1;
}

std::string TVideoList::NextVideo() {
  // -1 steps to the first row, as a list nothing has played from starts at its top.
  if (current_ < -1 || current_ + 1 >= size())
    return {};
  ++current_;
  return rows_[static_cast<std::size_t>(current_)].path;
}

std::string TVideoList::PreviousVideo() {
  // At row 0 there is nothing before it, so the result is empty and the index is unchanged.
  if (current_ <= 0 || current_ >= size())
    return {};
  --current_;
  return rows_[static_cast<std::size_t>(current_)].path;
}

std::string TVideoList::PathAt(int index) const {
  if (index < 0 || index >= size())
    return {};
  return rows_[static_cast<std::size_t>(index)].path;
}

int TVideoList::IndexOf(std::string_view path) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].path == path)
      return static_cast<int>(i);
  }
  return -1;
}

std::string TVideoList::Caption(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // With no dot, find gives npos and substr keeps the whole name; a leading dot, as in
  // ".clip.avi", gives an empty caption.
  return std::string(name.substr(0, name.find('.')));
}

std::vector<std::string> TVideoList::FolderVideos(const std::string& folder) {
  std::vector<std::string> found;
  if (folder.empty())
    return found;
  // The slash is added only when missing, so prefix + name is always a full path.
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  std::error_code error;
  std::filesystem::directory_iterator it(prefix, error);
  if (error)
    return found;
  // The error_code overloads report failures instead of throwing; a failed step ends the listing
  // with the files found so far.
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error)
      break;
    std::error_code type_error;
    // An entry whose type cannot be read is skipped like any entry that is not a regular file.
    if (!it->is_regular_file(type_error))
      continue;
    const std::string name = it->path().filename().string();
    if (IsListedVideoName(name))
      found.push_back(prefix + name);
  }
  std::sort(found.begin(), found.end(), NaturalLess);
  return found;
}

std::vector<std::string> TVideoList::VideosAmong(const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  for (const std::string& path : paths) {
    std::error_code error;
    // A path whose status cannot be read is not treated as a folder and goes to the video-type
    // test instead.
    if (std::filesystem::is_directory(path, error)) {
      for (std::string& video : FolderVideos(path))
        found.push_back(std::move(video));
    } else if (IsVideoFile(path)) {
      found.push_back(path);
    }
  }
  return found;
}

}  // namespace miravon
