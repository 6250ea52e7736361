// The APE tag test on any bytes, against a plain search of the whole buffer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/metadata/apev2.h"
#include "core/metadata/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool found = miravon::TAPEv2::Read(miravon::MemorySource(bytes));
  const std::size_t at = bytes.find("APETAGEX", 1);
  const bool expected = at != std::string::npos && size - at >= 32;
  if (found != expected)
    std::abort();
  return 0;
}
