// The admin command line: "miravon-service admin COMMAND ..." over the service's data folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "store.h"

namespace miravon::service {

// Runs one admin command; the process exit code. Messages go to out, failures to err.
int RunAdmin(ServiceStore& store, const std::string& data_dir, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err);

}  // namespace miravon::service
