// libcurl, opened the first time the program makes a transfer (see core/lib/on_demand_library.h):
// linked, it and the two dozen libraries behind it (TLS, Kerberos, LDAP, SSH) would cost every
// start their loading time and several MiB of memory, also a start that never reaches the
// network. Its functions are in libcurl_functions.h.
#pragma once

#include <string>

namespace miravon {

// Whether libcurl is mapped into the process now; opens nothing.
bool LibcurlLoaded();

// Why the library could not be opened, or empty when it was (opens it if not yet done).
std::string LibcurlLoadError();

}  // namespace miravon
