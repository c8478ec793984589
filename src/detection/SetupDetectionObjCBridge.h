#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The surface through which the setup wizard reaches setup detection: found by class name in
// the ClassRegistry and called by method name. Every call builds its own SetupDetectionService
// with the default options, runs on the calling thread (a worker thread: the checks run child
// processes) and answers with a string-keyed map; nothing is thrown and unknown names still
// get an answer.
class SetupDetectionObjCBridge : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE SetupDetectionObjCBridge();

    // Adds the class to the ClassRegistry; the application calls it once at start-up.
    static void registerClass();

    // "status" ("ok"/"failed"), "displayDetail", "recoveryDetail" and, for "Project Libraries"
    // and "Backup Location" when ok, "summaryValue".
    Q_INVOKABLE QVariantMap runOperationalCheckNamed(const QString& name) const;
    // Runs a new full scan and saves the detected settings only when it passes: "didSave" (bool)
    // and "recoveryDetail"; after a save also "protectedLibraryCount", the number of libraries
    // the configuration now holds, in decimal.
    Q_INVOKABLE QVariantMap saveRuntimeSettingsAfterSuccessfulScan() const;
    // "status" (a detection status raw value) and "detail".
    Q_INVOKABLE QVariantMap runCheckNamed(const QString& name) const;
};
