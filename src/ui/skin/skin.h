// The skin at the windows: loading a skin file with the desktop's colours and its pictures,
// switching skins at run time, and the one notification every open window re-dresses on.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <string>
#include <vector>

#include "core/skin/skin_loader.h"

namespace miravon {

// Emits skinApplied() after a skin switch has loaded new values. Every skinned window connects
// to it once and re-dresses itself (and reloads its background's top strip) when it fires.
class SkinNotifier : public QObject {
  Q_OBJECT

 public:
  static SkinNotifier& Instance();

 signals:
  void skinApplied();

 private:
  SkinNotifier() = default;
};

// Loads the skin file at path into the process-wide skin values (CurrentSkin(), AppSettings()):
// the desktop's system colours are taken from the application palette, and the picture cache
// is emptied so pictures are read again from the new files. True when the file exists. A bad
// colour value throws SkinColorError after the keys before it were loaded; at start-up the
// caller logs it.
bool LoadSkin(const std::string& path, bool startup);

// Switches the running program to the skin file at path: nothing when it is already the current
// one (exact comparison of data folder + current file name with path). Otherwise loads it
// (writing the choice to the settings file) and notifies every window. A bad colour value is
// reported in an error box; the skin then stays partly switched and the windows are still
// re-dressed, so what they show matches the values in force.
void ApplySkin(const std::string& path);

// The picture of a skin image value, read once per skin and cached. A null pixmap when the
// value names no file or the file cannot be decoded.
QPixmap SkinPixmap(const std::string& path);
QImage SkinImage(const std::string& path);
// True when path names an existing picture file (the rule "only when its file exists").
bool SkinImageExists(const std::string& path);
// Sets out to the picture of path when its file exists and decodes; otherwise leaves out as it
// was and returns false.
bool LoadSkinPicture(const std::string& path, QPixmap& out);
// Drops every cached picture (done by LoadSkin).
void ClearSkinPictureCache();

// A skin colour (0x00BBGGRR) as a Qt colour, and back.
QColor ToQColor(SkinColor color);
SkinColor FromQColor(const QColor& color);

// Reads the desktop colours from the application palette; installed by LoadSkin.
void InstallPaletteSystemColors();

}  // namespace miravon
