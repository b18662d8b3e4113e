// The neighbour of the start-up benchmark: a bare Qt Widgets program that shows one empty window of the
// main window's size and quits as soon as it has been shown, as milebook does under
// MILEBOOK_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(632, 426);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
