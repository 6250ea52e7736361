// The program's parts of the service link: libcurl page browsers, the Linux echo probe, Qt
// timers, the steady clock, the daily log, and the [Service] and WebTimeout settings.
//
// Threads: made on the main thread. The browsers, the echo probe and the log report on the
// main thread through the main-thread queue; the log's writers may be on any thread (log.h).
#pragma once

#include "app/service_link.h"
#include "core/base/settings.h"

namespace miravon {

// The identity file's folder: $MIRAVON_INSTALL_ID_DIR when set (tests), else the shared
// folder that outlives a reinstallation (InstallIdFolder).
std::string ProgramInstallIdFolder();

ServiceLinkParts ProgramServiceLinkParts(const Settings& settings);

}  // namespace miravon
