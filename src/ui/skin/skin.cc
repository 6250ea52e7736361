#include "ui/skin/skin.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPalette>
#include <array>
#include <unordered_map>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/ports/prompter.h"

namespace miravon {
namespace {

// A snapshot of the application palette, taken when a skin is loaded.
class PaletteColors final : public SystemColorSource {
 public:
  void Refresh() {
    QPalette p;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      p = QGuiApplication::palette();
    }
    auto set = [this](SystemColor which, const QColor& c) {
      colors_[static_cast<std::size_t>(which)] = FromQColor(c);
    };
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive_highlight = p.color(QPalette::Inactive, QPalette::Highlight);
    set(SystemColor::kScrollBar, p.color(QPalette::Midlight));
    set(SystemColor::kBackground, p.color(QPalette::Dark));
    set(SystemColor::kActiveCaption, highlight);
    set(SystemColor::kInactiveCaption, inactive_highlight);
    set(SystemColor::kMenu, p.color(QPalette::Window));
    set(SystemColor::kWindow, p.color(QPalette::Base));
    set(SystemColor::kWindowFrame, p.color(QPalette::Shadow));
    set(SystemColor::kMenuText, p.color(QPalette::WindowText));
    set(SystemColor::kWindowText, p.color(QPalette::Text));
    set(SystemColor::kCaptionText, p.color(QPalette::HighlightedText));
    set(SystemColor::kActiveBorder, p.color(QPalette::Button));
    set(SystemColor::kInactiveBorder, p.color(QPalette::Button));
    set(SystemColor::kAppWorkSpace, p.color(QPalette::Mid));
    set(SystemColor::kHighlight, highlight);
    set(SystemColor::kHighlightText, p.color(QPalette::HighlightedText));
    set(SystemColor::kBtnFace, p.color(QPalette::Window));
    set(SystemColor::kBtnShadow, p.color(QPalette::Dark));
    set(SystemColor::kGrayText, p.color(QPalette::Disabled, QPalette::Text));
    set(SystemColor::kBtnText, p.color(QPalette::ButtonText));
    set(SystemColor::kInactiveCaptionText, p.color(QPalette::Disabled, QPalette::WindowText));
    set(SystemColor::kBtnHighlight, p.color(QPalette::Light));
    set(SystemColor::k3DDkShadow, p.color(QPalette::Shadow));
    set(SystemColor::k3DLight, p.color(QPalette::Midlight));
    set(SystemColor::kInfoText, p.color(QPalette::ToolTipText));
    set(SystemColor::kInfoBk, p.color(QPalette::ToolTipBase));
    set(SystemColor::kHotLight, p.color(QPalette::Link));
    set(SystemColor::kGradientActiveCaption, highlight.lighter(130));
    set(SystemColor::kGradientInactiveCaption, inactive_highlight.lighter(130));
    set(SystemColor::kMenuHighlight, highlight);
    set(SystemColor::kMenuBar, p.color(QPalette::Window));
  }

  SkinColor Resolve(SystemColor which) const noexcept override {
    const auto i = static_cast<std::size_t>(which);
    return i < colors_.size() ? colors_[i] : 0;
  }

 private:
  std::array<SkinColor, 31> colors_{};
};

PaletteColors& Palette() {
  static PaletteColors palette;
  return palette;
}

// One decoded copy per picture: the pixmap where the program has a screen (it keeps its own
// image, which SkinImage shares), the image alone where it has none (tools, tests).
struct CachedPicture {
  QPixmap pixmap;
  QImage image;
};

std::unordered_map<std::string, CachedPicture>& Cache() {
  static std::unordered_map<std::string, CachedPicture> cache;
  return cache;
}

// Whether each skin picture asked about is a file: a window asks on every paint, and the
// answer holds until the skin is loaded again, as the decoded pictures do.
std::unordered_map<std::string, bool>& Existence() {
  static std::unordered_map<std::string, bool> existence;
  return existence;
}

// The format a picture's first bytes name, or empty when they name none of these.
QByteArray FormatFromSignature(const QByteArray& head) {
  if (head.startsWith("\x89PNG\r\n\x1a\n"))
    return "png";
  if (head.startsWith("BM"))
    return "bmp";
  if (head.startsWith("\xff\xd8\xff"))
    return "jpeg";
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
    return "gif";
  return {};
}

// Pictures are told apart by their content, whatever the extension says. Qt would ask every
// image plugin it has (loading each, on every start) before its own readers; the signatures of
// the skin formats are read here instead, and only a picture in another format is left to Qt's
// search.
QImage ReadPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray format = FormatFromSignature(file.peek(8));
  QImageReader reader(&file, format);
  if (format.isEmpty())
    reader.setDecideFormatFromContent(true);
  else
    reader.setAutoDetectImageFormat(false);
  return reader.read();
}

const CachedPicture& Lookup(const std::string& path) {
  auto& cache = Cache();
  auto it = cache.find(path);
  if (it != cache.end())
    return it->second;
  CachedPicture entry;
  if (FileExists(path)) {
    entry.image = ReadPicture(QString::fromStdString(path));
    if (!entry.image.isNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      // Converted in place: the decoded image is not kept beside the pixmap.
      entry.pixmap = QPixmap::fromImage(std::move(entry.image));
      entry.image = QImage();
    }
  }
  return cache.emplace(path, std::move(entry)).first->second;
}

}  // namespace

SkinNotifier& SkinNotifier::Instance() {
  static SkinNotifier* notifier = new SkinNotifier();  // lives to the end of the process
  return *notifier;
}

void InstallPaletteSystemColors() {
  Palette().Refresh();
  InstallSystemColorSource(&Palette());
}

bool LoadSkin(const std::string& path, bool startup) {
  InstallPaletteSystemColors();
  ClearSkinPictureCache();
  return LoadSkinFile(path, startup);
}

void ApplySkin(const std::string& path) {
  if (Paths().AppDir + AppSettings().CurrSkinFile == path)
    return;
  bool loaded = false;
  try {
    loaded = LoadSkin(path, false);
  } catch (const SkinColorError& e) {
    CurrentPrompter().Ask(PromptRequest{
        "Miravon", "“" + e.value() + "” 不是有效的颜色值（[" + e.section() + "] " + e.key() + "）",
        PromptIcon::kError, PromptButtons::kOk});
    loaded = true;  // partly switched: the windows follow the values now in force
  }
  if (loaded)
    emit SkinNotifier::Instance().skinApplied();
}

QPixmap SkinPixmap(const std::string& path) {
  return Lookup(path).pixmap;
}

QImage SkinImage(const std::string& path) {
  const CachedPicture& picture = Lookup(path);
  // A raster pixmap hands out the image it holds, shared, not a copy.
  return picture.pixmap.isNull() ? picture.image : picture.pixmap.toImage();
}

bool SkinImageExists(const std::string& path) {
  auto& existence = Existence();
  const auto it = existence.find(path);
  if (it != existence.end())
    return it->second;
  const bool exists = FileExists(path);
  existence.emplace(path, exists);
  return exists;
}

bool LoadSkinPicture(const std::string& path, QPixmap& out) {
  if (!SkinImageExists(path))
    return false;
  QPixmap pixmap = SkinPixmap(path);
  if (pixmap.isNull())
    return false;
  out = pixmap;
  return true;
}

void ClearSkinPictureCache() {
  Cache().clear();
  Existence().clear();
}

QColor ToQColor(SkinColor color) {
  return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

SkinColor FromQColor(const QColor& color) {
  return MakeSkinColor(color.red(), color.green(), color.blue());
}

}  // namespace miravon
