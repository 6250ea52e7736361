/*
 * Opens, probes and closes shared libraries with dlopen and finds their symbols with dlsym, and
 * writes a readable reason into the caller's error string when a step fails.
 */
#include "core/lib/on_demand_library.h"

#include <dlfcn.h>

namespace miravon {

void* OpenFirstLibrary(std::span<const char* const> names, std::string* error) {
  std::string first_error;
  for (const char* name : names) {
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      error->clear();
      return handle;
    }
    // Only the first name's failure is kept; dlerror also clears its message once it has been
    // read.
    if (first_error.empty()) {
      const char* why = dlerror();
      first_error = why ? why : std::string(name) + " could not be opened";
    }
  }
  *error = first_error;
  return nullptr;
}

bool AnyLibraryLoaded(std::span<const char* const> names) {
  for (const char* name : names) {
    // RTLD_NOLOAD returns a handle only for a library already mapped, and adds a reference that
    // dlclose gives back.
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(handle);
      return true;
    }
  }
  return false;
}

void* ResolveSymbol(void* handle, const char* name, const char* library, std::string* error) {
  void* symbol = dlsym(handle, name);
  if (!symbol)
    *error = std::string(library) + " has no " + name + " (too old a version)";
  return symbol;
}

void CloseLibrary(void* handle) {
  dlclose(handle);
}

}  // namespace miravon
