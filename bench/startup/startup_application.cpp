// The application as its own executable starts it, reporting when the root view's first frame
// is out (the start-up benchmark's measured side).
#include "ApplicationMain.h"
#include "FirstFrameProbe.h"
#include "RootView.h"

#include <QMainWindow>

#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<FirstFrameProbe::Watch> frame;
    return runApplication(argc, argv, [&frame](QMainWindow* window) {
        frame = std::make_unique<FirstFrameProbe::Watch>(window->findChild<RootView*>());
    });
}
