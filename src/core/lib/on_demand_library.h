// Libraries the program opens the first time it needs them instead of linking them.
//
// A linked library is mapped and relocated, with every library behind it, before `main` runs,
// on every start. One that only a later action needs (an archive to unpack, a reply to parse)
// is opened by that action instead; a start that never takes it never pays for it.
#pragma once

#include <span>
#include <string>

namespace miravon {

// The first of `names` that opens (RTLD_NOW, RTLD_LOCAL), or null with what the dynamic linker
// said about the first name in `*error`.
void* OpenFirstLibrary(std::span<const char* const> names, std::string* error);

// Whether one of `names` is mapped into the process now; opens nothing.
bool AnyLibraryLoaded(std::span<const char* const> names);

// The function `name` of an opened library into `*function`. False, with why in `*error` (for
// the library called `library`), when it has none: the library is then too old a version.
template <typename Function>
bool ResolveFunction(void* handle, const char* name, Function** function, const char* library,
                     std::string* error);

// Shared by the typed ResolveFunction above.
void* ResolveSymbol(void* handle, const char* name, const char* library, std::string* error);

void CloseLibrary(void* handle);

// A table of a library's functions: the first of `names` is opened and the table's
// `bool ResolveAll(void* handle)` sets each function. On any failure every function stays null
// and the table's `error` says why; it is then not `usable()`. The caller owns the table; the
// library stays open to the end of the process (the program keeps its tables as long, so that
// a thread still working at exit never meets a freed one).
template <typename Functions>
const Functions* OpenFunctionTable(std::span<const char* const> names) {
  auto* functions = new Functions();
  void* handle = OpenFirstLibrary(names, &functions->error);
  if (handle && !functions->ResolveAll(handle)) {
    // Half a library is no library: the callers see one clear failure.
    const std::string why = functions->error;
    *functions = Functions();
    functions->error = why;
    CloseLibrary(handle);
  }
  return functions;
}

template <typename Function>
bool ResolveFunction(void* handle, const char* name, Function** function, const char* library,
                     std::string* error) {
  *function = reinterpret_cast<Function*>(ResolveSymbol(handle, name, library, error));
  return *function != nullptr;
}

}  // namespace miravon
