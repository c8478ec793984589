#pragma once

#include <QObject>

// Answers the two application life-cycle callbacks.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Linux has no activation policy: every windowed application has its taskbar entry.
    void applicationDidFinishLaunching() {}
    // Asks the engine to stop, without waiting for it.
    void applicationWillTerminate();
};
