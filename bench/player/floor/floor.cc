// The floor of the player benchmark: the least a Qt 6 Widgets program does to show one window
// the size of Miravon's main window (1024 x 700, frameless), and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
