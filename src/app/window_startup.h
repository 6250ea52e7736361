// The main window's share of the start-up steps, as the composition root hands it to them.
#pragma once

#include "app/startup_steps.h"

namespace miravon {

class TFrmMain;

// Hooks that load the skin and let window dress itself, reset its view and build its skin menu.
StartupHooks WindowStartupHooks(TFrmMain& window);

}  // namespace miravon
