// libcurl is opened on the program's first call into it (see libcurl_on_demand.cc).
#pragma once

#include <string>

namespace miravon {

// Whether libcurl is mapped into the process now; opens nothing.
bool LibcurlLoaded();

// Why the library could not be opened, or empty when it was (opens it if not yet done).
std::string LibcurlLoadError();

}  // namespace miravon
