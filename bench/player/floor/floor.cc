// The floor of the player benchmark: the least a Qt 6 Widgets program does to show one window
// the size of Miravon's main window (1024 x 700, frameless) with one line of text, and nothing
// else. The driver passes the song's Chinese title and artist as that line, so the floor loads
// a CJK font as every player showing the song does.
#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(argc > 1 ? QString::fromUtf8(argv[1]) : QString());
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.setAlignment(Qt::AlignCenter);
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
