#include "AppDelegate.h"

void AppDelegate::applicationWillTerminate() {}
