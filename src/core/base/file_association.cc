/*
 * Registers the player with the desktop by writing key files as text. AssociateFileTypes writes
 * the player's desktop entry when no installed one was found. It then passes each extension to
 * AssociateExtension, which maps the extension to MIME types through the song format table and
 * records the old defaults in Files.ini. Only after that does it edit the mimeapps.list lines
 * through MimeAppsList and write them back atomically.
 */
#include "core/base/file_association.h"

#include <cstdlib>

#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/base/settings.h"
#include "core/base/song_formats.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Section names in mimeapps.list: one default per type in the first, a ';'-list of offered
// programs in the second.
constexpr char kDefaults[] = "Default Applications";
constexpr char kAdded[] = "Added Associations";

// Only an absolute value is used; otherwise $HOME plus below_home. With XDG_CONFIG_HOME unset and
// HOME=/home/u this gives "/home/u/.config/".
std::string FolderFromEnvironment(const char* name, const char* below_home) {
  if (const char* value = std::getenv(name); value && value[0] == '/')
    return WithTrailingSlash(value);
  const char* home = std::getenv("HOME");
  return WithTrailingSlash(std::string(home ? home : "") + below_home);
}

// The section a line opens, or nullopt for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  // The line is trimmed first, so "  [Added Associations] " opens that section.
  const std::string_view t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']')
    return std::nullopt;
  return t.substr(1, t.size() - 2);
}

// The key of a "key=value" line (comments are not keys), or nullopt.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  if (t.empty() || t.front() == '#')
    return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return std::nullopt;
  return TrimBlanks(t.substr(0, eq));
}

// Called only on lines KeyOf accepted, so an '=' is there; the text after the first one, trimmed,
// is the value.
std::string ValueOf(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  return std::string(TrimBlanks(t.substr(t.find('=') + 1)));
}

// The player's entry first in a ";"-separated list, the others after it in their order.
std::string WithPlayerFirst(std::string_view list) {
  // The player's entry is put first, so any copy of it in the list is skipped below. Example:
  // "a.desktop;miravon.desktop;b.desktop" gives "miravon.desktop;a.desktop;b.desktop;", and an
  // empty list gives "miravon.desktop;".
  std::string out = std::string(kDesktopEntryName) + ";";
  std::size_t start = 0;
  // Running while start <= size reads the last item, which has no ';' after it; the empty item
  // after a trailing ';' is skipped.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos)
      end = list.size();
    const std::string_view item = TrimBlanks(list.substr(start, end - start));
    if (!item.empty() && item != kDesktopEntryName)
      out += std::string(item) + ";";
    start = end + 1;
  }
  return out;
}

}  // namespace

AssociationPlaces AssociationPlaces::ForUser(const std::string& app_dir,
                                             const std::string& program) {
  AssociationPlaces places;
  places.applications_dir =
      FolderFromEnvironment("XDG_DATA_HOME", "/.local/share") + "applications/";
  places.mimeapps_path = FolderFromEnvironment("XDG_CONFIG_HOME", "/.config") + "mimeapps.list";
  places.files_ini = WithTrailingSlash(app_dir) + kFilesIni;
  places.icon = WithTrailingSlash(app_dir) + "miravon.svg";
  places.program = program;
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  places.system_entry = FindInstalledDesktopEntry(
      data_dirs && *data_dirs ? data_dirs : "/usr/local/share/:/usr/share/");
  return places;
}

// The first hit in list order wins, so earlier folders take precedence.
std::string FindInstalledDesktopEntry(std::string_view data_dirs) {
  std::size_t start = 0;
  while (start <= data_dirs.size()) {
    std::size_t end = data_dirs.find(':', start);
    if (end == std::string_view::npos)
      end = data_dirs.size();
    const std::string_view folder = data_dirs.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      std::string path =
          WithTrailingSlash(std::string(folder)) + "applications/" + kDesktopEntryName;
      if (FileExists(path))
        return path;
    }
    start = end + 1;
  }
  return {};
}

// Every format whose extension matches, ignoring case, adds its ';'-separated types in order; a
// trailing ';' adds no empty type.
std::vector<std::string> MimeTypesFor(std::string_view extension) {
  std::vector<std::string> types;
  for (const SongFormat& format : SongFormats()) {
    if (!EqualsIgnoreCase(extension, format.extension))
      continue;
    std::string_view rest = format.mime_types;
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      types.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  return types;
}

std::string DesktopExecArgument(std::string_view argument) {
  // Quoted always, as the open command quotes the program; inside the quotes the four
  // characters the shell would read are escaped, a literal % is doubled (a field code would
  // otherwise start), and then the key file's own escapes apply to the whole value.
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Example: the argument a$b% becomes "a\$b%%" in the first pass, and this pass doubles the
  // backslash to "a\\$b%%", quotes included.
  std::string value;
  for (const char c : quoted) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\r')
      value += "\\r";
    else if (c == '\t')
      value += "\\t";
    else
      value += c;
  }
  return value;
}

std::string DesktopMimeTypes() {
  std::string mime_types;
  for (const SongFormat& format : SongFormats()) {
    for (const std::string& type : MimeTypesFor(format.extension)) {
      // Searching for type plus ';' keeps a type shared by several formats once.
      if (mime_types.find(type + ";") == std::string::npos)
        mime_types += type + ";";
    }
  }
  return mime_types + kSheetAndListMimeTypes;
}

std::string DesktopEntryText(const std::string& program, const std::string& icon) {
  // Every song format, sheet and song list opens with the player; only kAssociatedExtensions
  // are made its default.
  const std::string mime_types = DesktopMimeTypes();
  const std::string exec = DesktopExecArgument(program) + " %F";
  std::string icon_value;
  // A raw line break in the icon path would end the Icon line, so it becomes a space.
  for (const char c : icon)
    icon_value += (c == '\n' || c == '\r') ? ' ' : c;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Miravon\n"
         "GenericName=Music Player\n"
         "Comment=Play music and join the Miravon music community\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=" +
         icon_value +
         "\n"
         "Terminal=false\n"
         "Categories=AudioVideo;Audio;Player;\n"
         "MimeType=" +
         mime_types +
         "\n"
         "Actions=Play;\n"
         "\n"
         "[Desktop Action Play]\n"
         "Name=" +
         kPlayVerbCaption +
         "\n"
         "Exec=" +
         exec + "\n";
}

// Splits on '\n' only, so any '\r' stays in its line. Text ending in '\n' gives no empty last
// line; text without one clears final_newline_, so Serialize returns the same bytes. Empty input
// gives no lines.
MimeAppsList MimeAppsList::Parse(std::string_view bytes) {
  MimeAppsList list;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      list.lines_.emplace_back(bytes.substr(start));
      list.final_newline_ = false;
      break;
    }
    list.lines_.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

std::optional<std::string> MimeAppsList::Find(std::string_view section,
                                              std::string_view key) const {
  std::optional<std::string> found;
  bool inside = false;
  for (const std::string& line : lines_) {
    if (const auto s = SectionOf(line)) {
      inside = *s == section;
    } else if (inside) {
      if (const auto k = KeyOf(line); k && *k == key)
        found = ValueOf(line);
    }
  }
  return found;
}

void MimeAppsList::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string line = std::string(key) + "=" + std::string(value);
  // lines_.size() marks "not found" for both indexes into out. out never outgrows lines_ in the
  // loop, because a replaced line swaps one for one and duplicates are dropped.
  std::size_t first_section = lines_.size();
  std::size_t first_section_end = lines_.size();
  bool written = false;
  bool inside = false;
  std::vector<std::string> out;
  out.reserve(lines_.size() + 2);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const auto s = SectionOf(lines_[i])) {
      // A header met inside the first matching section ends it: first_section_end becomes the
      // index that header takes in out, and later sections of that name leave it alone.
      if (inside && first_section_end == lines_.size() && first_section < lines_.size())
        first_section_end = out.size();
      inside = *s == section;
      if (inside && first_section == lines_.size())
        first_section = out.size();
    } else if (inside) {
      if (const auto k = KeyOf(lines_[i]); k && *k == key) {
        // The first one takes the value; later ones (which the desktop would read instead) go.
        if (!written) {
          out.push_back(line);
          written = true;
        }
        continue;
      }
    }
    out.push_back(lines_[i]);
  }
  if (!written) {
    if (first_section == lines_.size()) {
      // One blank line parts the new section from earlier text, unless that text already ends
      // blank.
      if (!out.empty() && !TrimBlanks(out.back()).empty())
        out.emplace_back();
      out.push_back("[" + std::string(section) + "]");
      out.push_back(line);
    } else {
      if (first_section_end == lines_.size())
        first_section_end = out.size();
      // After the section's last key, before the blank lines that part it from the next one.
      std::size_t at = first_section_end;
      // Example: "[Default Applications]", "a=x", "", "[Added Associations]" give first_section 0
      // and first_section_end 3; the blank line moves the insert to 2, right after a=x.
      while (at > first_section + 1 && TrimBlanks(out[at - 1]).empty())
        --at;
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
  }
  lines_ = std::move(out);
  // After any edit the text ends in a newline.
  final_newline_ = true;
}

std::string MimeAppsList::Serialize() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || final_newline_)
      out += '\n';
  }
  return out;
}

bool AssociateExtension(const AssociationPlaces& places, std::string_view extension) {
  const std::vector<std::string> types = MimeTypesFor(extension);
  if (types.empty())
    return false;
  // The Files.ini section is the extension with its ASCII letters lowered, so ".MP3" and ".mp3"
  // share one section.
  std::string section(extension);
  for (char& c : section)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  try {
    // A list that exists but cannot be read is left alone rather than replaced.
    std::string bytes;
    if (PathExists(places.mimeapps_path)) {
      const auto read = ReadFileBytes(places.mimeapps_path);
      if (!read)
        return false;
      bytes = *read;
    }
    MimeAppsList list = MimeAppsList::Parse(bytes);
    // The old defaults are kept before anything replaces them; a former run's stay.
    const bool kept = UpdateIniFile(places.files_ini, 0644, [&](IniFile& ini) {
      for (const std::string& type : types) {
        // Only types with no key yet are written, so a later run cannot overwrite the record with
        // the player's own default. A type with no former default is stored empty.
        if (!ini.Find(section, type))
          ini.WriteString(section, type, list.Find(kDefaults, type).value_or(""));
      }
    });
    // When the old defaults could not be recorded, mimeapps.list stays untouched.
    if (!kept)
      return false;
    for (const std::string& type : types) {
      // The default becomes the player alone, and the added list keeps the other programs behind
      // it; both edits go out in the one write below.
      list.Set(kDefaults, type, std::string(kDesktopEntryName) + ";");
      list.Set(kAdded, type, WithPlayerFirst(list.Find(kAdded, type).value_or("")));
    }
    // On a fresh account the list's folder may be missing, so every level is made first.
    const std::size_t slash = places.mimeapps_path.rfind('/');
    if (slash != std::string::npos && !CreateFolderPath(places.mimeapps_path.substr(0, slash)))
      return false;
    WriteFileAtomically(places.mimeapps_path, list.Serialize());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool AssociateFileTypes(const AssociationPlaces& places, const std::string& system_ini) {
  // Once the mark is set, later starts write nothing.
  if (IsRegistered(system_ini))
    return true;
  try {
    // With an installed entry there is no user entry; the defaults name the installed one through
    // the shared file name.
    if (places.system_entry.empty()) {
      if (!CreateFolderPath(places.applications_dir))
        return false;
      WriteFileAtomically(places.applications_dir + kDesktopEntryName,
                          DesktopEntryText(places.program, places.icon));
    }
  } catch (const FileError&) {
    return false;
  }
  // A failing extension does not stop the others; it only keeps the mark unset, so the next start
  // retries.
  bool all = true;
  const std::string_view list = kAssociatedExtensions;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos)
      end = list.size();
    const std::string_view extension = TrimBlanks(list.substr(start, end - start));
    if (!extension.empty() && !AssociateExtension(places, extension))
      all = false;
    start = end + 1;
  }
  // SetRegistered runs only when everything was written, and its result is the return value.
  return all && SetRegistered(system_ini, true);
}

}  // namespace miravon
