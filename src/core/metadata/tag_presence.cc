/*
 * Decides whether a song file carries any tag. Empty names and vanished files give false, a
 * vanished file is reported to the user first, and a read failure counts as no tag.
 */
#include "core/metadata/tag_presence.h"

#include "core/base/files.h"
#include "core/metadata/apev2.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/id3v2.h"
#include "core/ports/prompter.h"

namespace miravon {

bool HasAnyTag(const std::string& file_name) {
  if (file_name.empty())
    return false;
  if (!FileExists(file_name)) {
    CurrentPrompter().Ask(PromptRequest{"提示", "当前Mp3文件：" + file_name + " 已经不存在！",
                                        PromptIcon::kError, PromptButtons::kOk});
    return false;
  }
  try {
    const FileSource source(file_name);
    // The || chain stops at the first tag found, so the later, costlier checks run only when the
    // earlier ones miss.
    return TID3v2::HasTag(source) || TID3v1::Read(source) || TAPEv2::Read(source);
  } catch (const std::exception&) {
    return false;  // there but unreadable: no tag can be seen
  }
}

}  // namespace miravon
