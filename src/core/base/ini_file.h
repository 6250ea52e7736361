// The INI form shared by the settings files and the skin files: "[Section]" lines and
// "Key=Value" lines, section and key names compared without regard to case, values trimmed.
// Files made elsewhere may be GB18030; the program writes UTF-8.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

class IniFile {
 public:
  // A missing or unreadable file gives an empty IniFile whose exists() is false.
  static IniFile Load(const std::string& path);
  static IniFile Parse(std::string_view bytes);

  bool exists() const noexcept { return exists_; }

  // The trimmed value of the first matching key in the first matching section.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Decimal, or hexadecimal after "$"; a value that is not a number gives the fallback.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;
  // Read as an integer: any value other than 0 is true; not a number gives the fallback.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  bool HasSection(std::string_view section) const;
  std::vector<std::string> Sections() const;
  // The key names of a section, in file order.
  std::vector<std::string> Keys(std::string_view section) const;

  // Sets a key, creating the section or the key as needed. Line breaks in the value become
  // blanks, so a value can never add keys of its own.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  std::string Serialize() const;

 private:
  struct Line {
    std::string text;     // the line as it stands in the file
    std::string section;  // set for section lines
    std::string key;      // set for key lines
    std::string value;    // trimmed value of key lines
    bool is_section = false;
    bool is_key = false;
  };
  static Line ParseLine(std::string text);
  // Index of the section line, or npos.
  std::size_t FindSection(std::string_view section) const;
  // One past the last line of the section that starts at index.
  std::size_t SectionEnd(std::size_t section_index) const;

  std::vector<Line> lines_;
  std::string newline_ = "\n";
  bool exists_ = false;
};

// Loads path, applies edit and writes the whole file atomically (new files get new_mode).
// Returns false, leaving the file as it was, when the write fails.
bool UpdateIniFile(const std::string& path, mode_t new_mode,
                   const std::function<void(IniFile&)>& edit) noexcept;

}  // namespace miravon
