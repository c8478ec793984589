#pragma once

#include <QString>
#include <QTemporaryDir>

// Per-test folders: a shared tools folder, a default backup location, a settings file and a
// resources folder (a copy of the build's), all below one temporary folder, with the
// environment pointing the platform layer at them. Restores the environment when destroyed.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString root() const { return m_root.path(); }
    QString sharedDir() const { return root() + QStringLiteral("/shared"); }
    QString backupDir() const { return root() + QStringLiteral("/backups"); }
    QString settingsFile() const { return root() + QStringLiteral("/settings.ini"); }
    QString resourcesDir() const { return root() + QStringLiteral("/resources"); }
    // Makes the resources folder: links to the build's engine, python home and Info.json.
    void installResources() const;

private:
    QTemporaryDir m_root;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};
