/*
 * Builds the start-up hooks for one main window: LoadSkin for the skin, and three lambdas that
 * capture window by reference, so window must outlive the hooks.
 */
#include "app/window_startup.h"

#include "ui/main/main_window.h"
#include "ui/skin/skin.h"

namespace miravon {

StartupHooks WindowStartupHooks(TFrmMain& window) {
  StartupHooks hooks;
  hooks.load_skin = [](const std::string& path) { LoadSkin(path, true); };
  hooks.dress = [&window] { window.DressAtStart(); };
  hooks.reset_view = [&window] { window.ResetView(); };
  hooks.finish = [&window] { window.FinishStartup(); };
  return hooks;
}

}  // namespace miravon
