// The skinned parts of the main window: each dresses itself from the skin when made dressed
// and again on every skin switch; the window only places them.
#pragma once

#include <QObject>

#include "ui/skin/skin.h"

namespace miravon {

// Calls dress on every skin switch for as long as part lives.
template <typename Part, typename Dress>
void FollowSkin(Part* part, Dress dress) {
  QObject::connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, part, dress);
}

}  // namespace miravon
