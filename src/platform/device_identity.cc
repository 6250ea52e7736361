#include "platform/device_identity.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

#include "core/base/install_places.h"

namespace miravon {

DeviceIdentityLibrary::~DeviceIdentityLibrary() {
  Release();
}

bool DeviceIdentityLibrary::Load(const std::string& app_dir) {
  Release();
  // The data folder first (a user may drop a library there), then the install (found from the
  // program's folder, then where it was configured to go), then the build tree for a program
  // that was built but not installed.
  const std::string installed = BesideProgram(MIRAVON_LIBDIR_FROM_BINDIR);
  for (const std::string& path :
       {app_dir + kDeviceIdentityLibrary,
        installed.empty() ? std::string() : installed + "/" + kDeviceIdentityLibrary,
        std::string(MIRAVON_INSTALL_LIBDIR "/") + kDeviceIdentityLibrary,
        std::string(MIRAVON_BUILD_LIBDIR "/") + kDeviceIdentityLibrary}) {
    if (path.empty())
      continue;
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_)
      break;
  }
  if (!handle_)
    return false;
  read_ = reinterpret_cast<ReadFn>(::dlsym(handle_, "ReadDeviceID"));
  return true;
}

void DeviceIdentityLibrary::Release() noexcept {
  read_ = nullptr;
  if (handle_)
    ::dlclose(handle_);
  handle_ = nullptr;
}

std::optional<std::string> DeviceIdentityLibrary::ReadDeviceId() const {
  if (!read_)
    return std::nullopt;
  std::array<char, 101> buffer{};  // one spare zero byte: a full 100-byte answer stays terminated
  if (read_(buffer.data(), 100) != 0)
    return std::nullopt;
  return std::string(buffer.data(), ::strnlen(buffer.data(), 100));
}

}  // namespace miravon
