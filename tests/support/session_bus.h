// A private D-Bus session bus for tests: started once per test program and stopped at exit, so
// tests never touch the desktop's own bus.
#pragma once

#include <string>

namespace miravon::test {

// Starts dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it; returns the address, or an
// empty text when it could not be started. Call before the first use of the session bus.
std::string StartPrivateSessionBus();

}  // namespace miravon::test
