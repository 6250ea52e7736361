// The device identity library, loaded at run time: it exports
// int ReadDeviceID(char* buffer, int capacity), 0 on success.
#pragma once

#include <optional>
#include <string>

namespace miravon {

inline constexpr char kDeviceIdentityLibrary[] = "ReadID.so";

class DeviceIdentityLibrary {
 public:
  DeviceIdentityLibrary() = default;
  ~DeviceIdentityLibrary();
  DeviceIdentityLibrary(const DeviceIdentityLibrary&) = delete;
  DeviceIdentityLibrary& operator=(const DeviceIdentityLibrary&) = delete;

  // Loads the library from the data folder, else from the install's library folder. False when
  // neither loads; the export may still be missing after a successful load.
  bool Load(const std::string& app_dir);
  void Release() noexcept;

  bool loaded() const noexcept { return handle_ != nullptr; }
  bool has_reader() const noexcept { return read_ != nullptr; }
  // The identity (at most 100 bytes) when the export exists and answers 0.
  std::optional<std::string> ReadDeviceId() const;

 private:
  using ReadFn = int (*)(char*, int);
  void* handle_ = nullptr;
  ReadFn read_ = nullptr;
};

}  // namespace miravon
