#pragma once

#include <QObject>
#include <QString>

// In-process notifications by name ("openLegacyDashboard", "runSystemDiagnostics", ...),
// delivered synchronously on the posting thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();
    using QObject::QObject;

    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);
};
