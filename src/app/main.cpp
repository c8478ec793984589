#include "ApplicationMain.h"
#include "MainWebViewLoader.h"

int main(int argc, char** argv) {
    // Before the application object, whose construction starts threads of its own.
    MainWebViewLoader::prepareEnvironment();
    return runApplication(argc, argv);
}
