// The start-up benchmark's baseline: the emptiest Qt Widgets program that shows a window of the
// application's size. Links Qt Widgets and nothing else.
#include "FirstFrameProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1100, 760);
    FirstFrameProbe::Watch frame(&window);
    window.show();
    return QApplication::exec();
}
