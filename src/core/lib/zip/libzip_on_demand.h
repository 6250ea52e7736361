// libzip, opened the first time an archive is read (see core/lib/on_demand_library.h): linked,
// it and OpenSSL's libcrypto behind it cost every start about 3 ms before `main`.
#pragma once

#include <zip.h>

#include <string>

#include "core/lib/on_demand_library.h"

namespace miravon {

#define MIRAVON_LIBZIP_FUNCTIONS(X)   \
  X(zip_open)                         \
  X(zip_discard)                      \
  X(zip_error_init_with_code)         \
  X(zip_error_strerror)               \
  X(zip_error_fini)                   \
  X(zip_get_num_entries)              \
  X(zip_stat_init)                    \
  X(zip_stat_index)                   \
  X(zip_get_name)                     \
  X(zip_file_get_external_attributes) \
  X(zip_fopen_index)                  \
  X(zip_fread)                        \
  X(zip_fclose)

// The libzip functions the program calls, each under its own name.
struct LibzipFunctions {
#define MIRAVON_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
  MIRAVON_LIBZIP_FUNCTIONS(MIRAVON_LIBZIP_POINTER)
#undef MIRAVON_LIBZIP_POINTER
  // Why the library cannot be used; empty when every function above is set.
  std::string error;

  bool usable() const {
    return error.empty();
  }
  bool ResolveAll(void* handle) {
#define MIRAVON_LIBZIP_RESOLVE(name) ResolveFunction(handle, #name, &name, "libzip", &error)&&
    return MIRAVON_LIBZIP_FUNCTIONS(MIRAVON_LIBZIP_RESOLVE) true;
#undef MIRAVON_LIBZIP_RESOLVE
  }
};

// Opens the library on the first call from any thread; it stays open.
const LibzipFunctions& Libzip();

// Whether libzip is mapped into the process now; opens nothing.
bool LibzipLoaded();

}  // namespace miravon
