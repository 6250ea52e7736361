// Qt's own texts in Chinese whatever the desktop's language: the standard buttons (是, 否,
// 确定, 取消) and Qt's file and folder dialogs, from the translations Qt ships, and the few
// texts those translations miss (the file dialog's type column: "Folder", "%1 File").
#pragma once

class QCoreApplication;

namespace miravon {

// Loads Qt's Chinese translation into the application (it stays for the application's life)
// and the program's own for the texts it misses, and makes Chinese (China) the default locale.
// False when Qt's translation files are not installed: Qt's other texts then stay English.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace miravon
