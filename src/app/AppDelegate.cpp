/*
 * Shuts down the shared engine service as the application terminates.
 */
#include "AppDelegate.h"

#include "PythonService.h"

void AppDelegate::applicationWillTerminate() {
    PythonService::shared().stop();
}
