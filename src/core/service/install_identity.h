// The installation's identity ("UIID.UID") and the two reports that carry it with a hash that
// proves they come from the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace miravon {

inline constexpr char kInstallIdFileName[] = "UIID.UID";

// The shared folder that outlives a reinstallation: /var/lib/miravon/ when it exists (or can be
// made) and is writable, else $XDG_STATE_HOME/miravon/, else ~/.local/state/miravon/. Ends in
// "/". system_folder is the first choice, given for tests.
std::string InstallIdFolder(const std::string& system_folder = "/var/lib/miravon/");

// The first line of the identity file; empty when it is missing, empty or unreadable.
std::string ReadInstallId(const std::string& path);
// Replaces the file with the identity and CR LF (written whole and renamed). Throws FileError.
void WriteInstallId(const std::string& path, std::string_view install_id);

// The longest identity taken from the service: room for any token a service issues, while a
// reply of megabytes never becomes a file shared by every user and a part of every report.
inline constexpr std::size_t kMaxInstallIdBytes = 255;

// The identity the service issued in its reply to "op=first": the first line, trimmed. nullopt
// when it is empty, too long (over kMaxInstallIdBytes) or holds anything but printable ASCII,
// which no service identity does and which would otherwise end up in addresses and files.
std::optional<std::string> IdentityFromReply(std::string_view reply_text);

// MD5 of id + salt, the digest cut before its first zero byte, Base64, then UrlEncode.
std::string ReportHash(std::string_view install_id, std::string_view salt);

std::string FirstIdentityUrl(std::string_view service_host);
std::string InstallReportUrl(std::string_view service_host, std::string_view install_id,
                             std::string_view salt);
std::string RunTimeReportUrl(std::string_view service_host, std::string_view install_id,
                             std::string_view salt, std::int64_t run_seconds);

// Milliseconds to whole seconds, halves to the even number (1499 -> 1, 2500 -> 2, 3500 -> 4).
std::int64_t RunTimeSeconds(std::int64_t run_ms) noexcept;

}  // namespace miravon
