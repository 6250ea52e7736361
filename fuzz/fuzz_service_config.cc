// Feeds arbitrary bytes to the service's configuration file parser. It must never crash; what it
// accepts must be within the ranges it promises, and a refusal names its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config_file.h"

using namespace miravon::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto config = ParseServiceConfig(text, error);
  if (!config) {
    if (error.rfind("line ", 0) != 0)
      std::abort();
    return 0;
  }
  if (config->port && (*config->port < 0 || *config->port > 65535))
    std::abort();
  if (config->threads && (*config->threads < 1 || *config->threads > 1024))
    std::abort();
  if (config->data_dir && (config->data_dir->empty() || config->data_dir->front() != '/'))
    std::abort();
  // An accepted site address is already in its clean form.
  if (config->site && (config->site->empty() || CleanSiteAddress(*config->site) != *config->site))
    std::abort();
  if (config->trusted_proxies)
    for (const std::string& proxy : *config->trusted_proxies)
      if (proxy.empty() || proxy.find_first_of(" \t,") != std::string::npos)
        std::abort();
  return 0;
}
