/*
 * Checks one command-line argument with stat and returns a message that names why it cannot be
 * played, or empty when it can be tried.
 */
#include "core/base/command_line.h"

#include <sys/stat.h>

#include "core/base/song_formats.h"
#include "core/base/utilities.h"
#include "core/text/strings.h"

namespace miravon {

std::string CommandLineFileProblem(const std::string& argument) {
  const std::string path(TrimBlanks(argument));
  // Blank arguments and anything containing "://" are passed on unchecked.
  if (path.empty() || path.find("://") != std::string::npos)
    return {};
  const std::string quoted = "“" + path + "”";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return "要播放的文件：" + path + " 已经不存在，无法播放！";  // the player's own words
  if (S_ISDIR(info.st_mode))
    return quoted + "是一个文件夹，不是歌曲文件。请在播放列表中用“添加”加入其中的歌曲。";
  // stat follows links. Anything other than a regular file with a name that one of the four format
  // checks accepts is refused.
  if (!S_ISREG(info.st_mode) ||
      !(IsAudioFile(path) || IsVideoFile(path) || IsCueSheetFile(path) || IsListFile(path)))
    return quoted + "不是可以播放的歌曲文件（MP3、WMA、WAV、FLAC、APE、WV、OGG、OPUS、M4A）。";
  return {};
}

}  // namespace miravon
