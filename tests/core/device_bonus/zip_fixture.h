// ZIP archives made in a test, entry by entry, with the stored name bytes, the UTF-8 flag, a Unix
// mode and encryption chosen per entry.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

namespace miravon::test {

struct Entry {
  std::string name;  // stored bytes
  std::string data;
  bool utf8 = true;  // stored with the UTF-8 flag (libzip sets it for valid UTF-8 names)
  mode_t mode = 0;   // a Unix mode for the external attributes; 0 leaves libzip's default
  bool encrypt = false;
};

inline void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const Entry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index =
        zip_file_add(archive, e.name.c_str(), source, e.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << zip_strerror(archive);
    if (e.mode != 0) {
      ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(e.mode) << 16),
                0);
    }
    if (e.encrypt) {
      ASSERT_EQ(zip_file_set_encryption(archive, index, ZIP_EM_AES_256, "secret"), 0);
    }
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

}  // namespace miravon::test
