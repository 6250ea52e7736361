/*
 * Finds where the installation identity file lives, reads and writes that file, accepts an
 * identity from a service reply only after checking it, and builds the report addresses that carry
 * the identity together with a salted hash. Folder choice, file handling and address building are
 * independent helpers; callers read or write the file at a path under InstallIdFolder and pass the
 * identity into the URL builders, which each compute ReportHash afresh.
 */
#include "core/service/install_identity.h"

#include <unistd.h>

#include <cstdlib>

#include "core/base/files.h"
#include "core/lib/nettle/digest.h"
#include "core/service/reply_parsers.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// A folder counts only when it exists or can be made, and the process may both write into it and
// enter it.
bool UsableFolder(const std::string& folder) {
  return CreateFolderPath(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string InstallIdFolder(const std::string& system_folder) {
  std::string system = WithTrailingSlash(system_folder);
  if (UsableFolder(system))
    return system;
  // Only an absolute XDG_STATE_HOME is used; an empty or relative value falls through to HOME.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/')
    return WithTrailingSlash(state) + "miravon/";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty this gives /tmp/.local/state/miravon/; the fallback folders are
  // neither created nor checked here.
  return WithTrailingSlash(home && *home ? home : "/tmp") + ".local/state/miravon/";
}

std::string ReadInstallId(const std::string& path) {
  // At most the first 4096 bytes are read, so an oversized file still yields its first line.
  const auto bytes = ReadFileHead(path, 4096);
  if (!bytes)
    return {};
  const std::vector<std::string> lines = SplitReplyLines(*bytes);
  return lines.empty() ? std::string() : lines.front();
}

void WriteInstallId(const std::string& path, std::string_view install_id) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && !CreateFolderPath(path.substr(0, slash + 1)))
    throw FileError("cannot create the folder of " + path);
  // The CR LF ending splits back off in ReadInstallId, which returns exactly the identity.
  WriteFileAtomically(path, std::string(install_id) + "\r\n", 0644);
}

std::optional<std::string> IdentityFromReply(std::string_view reply_text) {
  const std::vector<std::string> lines = SplitReplyLines(reply_text);
  if (lines.empty())
    return std::nullopt;
  const std::string_view id = TrimBlanks(lines.front());
  if (id.empty() || id.size() > kMaxInstallIdBytes)
    return std::nullopt;
  for (const char c : id) {
    // char may be signed, so bytes of 0x80 and above are negative and caught by the first test
    // along with blanks and control characters.
    if (c <= 0x20 || c >= 0x7f)
      return std::nullopt;
  }
  return std::string(id);
}

std::string ReportHash(std::string_view install_id, std::string_view salt) {
  const auto digest = Md5Digest(std::string(install_id) + std::string(salt));
  std::size_t kept = 0;
  // The digest is cut before its first zero byte: a zero at index 3 keeps 3 bytes, and a zero at
  // index 0 encodes an empty string.
  while (kept < digest.size() && digest[kept] != 0)
    ++kept;
  return UrlEncode(
      Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), kept)));
}

std::string FirstIdentityUrl(std::string_view service_host) {
  return ServiceUrl(service_host, "/servlet/PlayerIdServlet?op=first&sid=D03");
}

std::string InstallReportUrl(std::string_view service_host, std::string_view install_id,
                             std::string_view salt) {
  return ServiceUrl(service_host, "/servlet/PlayerIdServlet?op=second&id=" + UrlEncode(install_id) +
                                      "&hash=" + ReportHash(install_id, salt));
}

std::string RunTimeReportUrl(std::string_view service_host, std::string_view install_id,
                             std::string_view salt, std::int64_t run_seconds) {
  return ServiceUrl(service_host,
                    "/servlet/PlayerIdServlet?op=runtime&id=" + UrlEncode(install_id) + "&hash=" +
                        ReportHash(install_id, salt) + "&runtime=" + std::to_string(run_seconds));
}

std::int64_t RunTimeSeconds(std::int64_t run_ms) noexcept {
  if (run_ms < 0)
    return 0;
  const std::int64_t whole = run_ms / 1000;
  const std::int64_t rest = run_ms % 1000;
  // Halves go to the even side: 2500 gives whole 2, rest 500, 2 even, so 2; 3500 gives 4; 1501
  // gives 2.
  if (rest > 500 || (rest == 500 && whole % 2 == 1))
    return whole + 1;
  return whole;
}

}  // namespace miravon
