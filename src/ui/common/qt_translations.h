// Qt's own texts in Chinese whatever the desktop's language: the standard buttons (是, 否,
// 确定, 取消) and Qt's file and folder dialogs, from the translations Qt ships.
#pragma once

class QCoreApplication;

namespace miravon {

// Loads Qt's Chinese translation into the application (it stays for the application's life).
// False when the translation files are not installed: Qt's texts then stay English.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace miravon
