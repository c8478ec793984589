#pragma once

#include "ClassRegistry.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

// Stands in for the detection bridge under its class name: answers are set per check name,
// every call is recorded with its thread, and one check name can be held until released.
class SetupDetectionObjCBridge : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE SetupDetectionObjCBridge() = default;

    struct Script {
        QHash<QString, QVariantMap> answers; // missing name: "ok" with no texts
        QVariantMap saveAnswer{{"didSave", true}, {"recoveryDetail", ""}};
        QString heldName;  // this check (or "save") waits for release()
        QStringList calls; // check names and "save", in order
        QList<QThread*> threads;
    };

    static Script& script() {
        static Script value;
        return value;
    }
    static QMutex& mutex() {
        static QMutex value;
        return value;
    }
    static QSemaphore& gate() {
        static QSemaphore value;
        return value;
    }
    static void install() {
        ClassRegistry::add(staticMetaObject);
        QMutexLocker locker(&mutex());
        script() = Script();
        gate().acquire(gate().available());
    }
    static void release() { gate().release(); }
    static QStringList calls() {
        QMutexLocker locker(&mutex());
        return script().calls;
    }
    static void setAnswer(const QString& name, const QVariantMap& answer) {
        QMutexLocker locker(&mutex());
        script().answers.insert(name, answer);
    }
    static void setSaveAnswer(const QVariantMap& answer) {
        QMutexLocker locker(&mutex());
        script().saveAnswer = answer;
    }
    static void hold(const QString& name) {
        QMutexLocker locker(&mutex());
        script().heldName = name;
    }

    Q_INVOKABLE QVariantMap runOperationalCheckNamed(const QString& name) const {
        bool held = false;
        QVariantMap answer{{"status", "ok"}};
        {
            QMutexLocker locker(&mutex());
            script().calls.append(name);
            script().threads.append(QThread::currentThread());
            held = script().heldName == name;
            answer = script().answers.value(name, answer);
        }
        if (held)
            gate().acquire();
        return answer;
    }
    // Held like a check when the held name is "save".
    Q_INVOKABLE QVariantMap saveRuntimeSettingsAfterSuccessfulScan() const {
        bool held = false;
        QVariantMap answer;
        {
            QMutexLocker locker(&mutex());
            script().calls.append("save");
            script().threads.append(QThread::currentThread());
            held = script().heldName == QLatin1String("save");
            answer = script().saveAnswer;
        }
        if (held)
            gate().acquire();
        return answer;
    }
};
