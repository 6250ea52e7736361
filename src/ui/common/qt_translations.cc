#include "ui/common/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace miravon {
namespace {

// Texts of Qt's file dialogs that the translation shipped with Qt lacks (the file icon
// provider's kinds moved to a class of their own and lost their translation). Asked only after
// Qt's own translation: installed last, it is asked first, and answers only these.
class MissingQtTexts final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    (void)disambiguation;
    (void)n;
    if (!context || !source || std::strcmp(context, "QAbstractFileIconProvider") != 0)
      return {};
    static constexpr struct {
      const char* source;
      const char* text;
    } kTexts[] = {
        {"Folder", "文件夹"}, {"File", "文件"},         {"%1 File", "%1 文件"},
        {"Drive", "驱动器"},  {"Shortcut", "快捷方式"}, {"Unknown", "未知"},
    };
    for (const auto& t : kTexts) {
      if (std::strcmp(source, t.source) == 0)
        return QString::fromUtf8(t.text);
    }
    return {};
  }

  bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallQtChineseTranslations(QCoreApplication& app) {
  // Texts Qt takes from elsewhere by the locale follow too: the file kinds of the file dialogs
  // ("PNG 图像"), read from the desktop's file type database, and their dates.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto* translator = new QTranslator(&app);
  const bool loaded =
      translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded)
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
  QCoreApplication::installTranslator(new MissingQtTexts(&app));
  return loaded;
}

}  // namespace miravon
