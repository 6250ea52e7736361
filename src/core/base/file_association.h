// The player as the desktop's program for MP3, WMA and WAV files, in the freedesktop way: a
// desktop entry (with the play verb as a desktop action) under $XDG_DATA_HOME/applications/, and
// the player's entry as the default application of those types in
// $XDG_CONFIG_HOME/mimeapps.list. The defaults the user had before are kept in "Files.ini" in the
// data folder, one section per extension and one key per MIME type (an empty value: there was
// none), so that they can be put back. No Qt here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

inline constexpr char kFilesIni[] = "Files.ini";
inline constexpr char kDesktopEntryName[] = "miravon.desktop";
inline constexpr char kPlayVerbCaption[] = "使用Miravon播放";
// The extensions the first start associates, comma-separated.
inline constexpr char kAssociatedExtensions[] = ".mp3,.wma,.wav";

// Where the association is written.
struct AssociationPlaces {
  std::string applications_dir;  // ends in "/"
  std::string mimeapps_path;
  std::string files_ini;
  std::string program;  // the program's full path
  std::string icon;     // the icon's full path
  // The installed desktop entry of the same name (kDesktopEntryName under "applications/" of a
  // system data folder), empty when there is none. With one, no entry of the user's own is
  // written, and the defaults name the installed one.
  std::string system_entry;

  // The user's places: $XDG_DATA_HOME (else $HOME/.local/share) and $XDG_CONFIG_HOME (else
  // $HOME/.config); "Files.ini" and the icon ("miravon.svg") in app_dir; the installed entry
  // looked for in each folder of $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
  static AssociationPlaces ForUser(const std::string& app_dir, const std::string& program);
};

// The MIME types of an extension (".mp3", any case); empty for any other.
std::vector<std::string> MimeTypesFor(std::string_view extension);
// The types the player opens besides its song formats: CUE sheets and song list files (".m3u",
// ".m3u8", ".pls").
inline constexpr char kSheetAndListMimeTypes[] =
    "application/x-cue;audio/x-mpegurl;application/vnd.apple.mpegurl;audio/x-scpls;";
// The desktop entry's MimeType value: every song format's types, then the sheet and list types,
// each once and each followed by ";". The installed entry lists the same.
std::string DesktopMimeTypes();

// One argument of a desktop entry's Exec line, quoted when it needs to be.
std::string DesktopExecArgument(std::string_view argument);
// The whole desktop entry.
std::string DesktopEntryText(const std::string& program, const std::string& icon);

// The lines of a mimeapps.list, edited in place: every line the edit does not touch stays
// byte for byte as it was, and a file that is not a key file at all still loses nothing.
class MimeAppsList {
 public:
  static MimeAppsList Parse(std::string_view bytes);

  // The value the desktop reads for key in section: the last one of all sections of that name.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Makes value the one the desktop reads: it replaces the first line of that key in the
  // sections of that name, and later lines of the key there go; with no such line it is added to
  // the first section of that name (made at the end when missing).
  void Set(std::string_view section, std::string_view key, std::string_view value);
  std::string Serialize() const;

 private:
  std::vector<std::string> lines_;
  bool final_newline_ = true;
};

// Writes the associations of one extension: its types' defaults (kept first in "Files.ini",
// unless a former run kept them already) and the player in their "Added Associations". True when
// everything was written; an extension without known types gives false and writes nothing.
bool AssociateExtension(const AssociationPlaces& places, std::string_view extension);

// The first desktop entry kDesktopEntryName found in the "applications/" folder of one of the
// folders of data_dirs (a ':'-separated list such as $XDG_DATA_DIRS; relative ones are skipped);
// empty when none is there.
std::string FindInstalledDesktopEntry(std::string_view data_dirs);

// At start: when [FileAssociate] IsReged of system_ini is false, writes the desktop entry (unless
// an installed one exists: a second entry of the same name would hide it) and
// associates each extension of kAssociatedExtensions, then sets IsReged, but only when all of it
// was written (otherwise the next start tries again). True when IsReged is set afterwards.
bool AssociateFileTypes(const AssociationPlaces& places, const std::string& system_ini);

}  // namespace miravon
