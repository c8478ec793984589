#pragma once

#include "FreePort.h"
#include "NativeDashboardStore.h"
#include "PythonService.h"
#include "TestFiles.h"
#include "ViewFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// The view fixture without its own cluster (the tests that back up make one for the whole
// class), optionally with an engine host that finds no engine and so cannot start it.
class DashboardFixture {
public:
    explicit DashboardFixture(bool withEngine = true) : m_view(ViewFixture::Options{{}, false}) {
        if (!withEngine)
            m_failingEngine = std::make_unique<PythonService>(
                m_view.environment().root() + QStringLiteral("/no-resources"), freePort());
    }

    bool isReady() const { return m_view.isReady(); }
    NativeDashboardStore* store() { return &m_view.store(); }
    PythonService* engine() { return m_failingEngine ? m_failingEngine.get() : &m_view.pythonService(); }
    bool startEngine() { return !m_view.startEngine(20).isEmpty(); }
    QString folder(const QString& name) { return m_view.environment().backupDir() + QLatin1Char('/') + name; }

    static QJsonObject library(const QString& name, const QString& folder, const QJsonObject& extra = {}) {
        return ViewFixture::library(name, folder, extra);
    }
    // Replaces the libraries (and the given top-level keys) of the shared configuration,
    // keeping whatever else it holds.
    static bool writeLibraries(const QJsonArray& libraries, const QJsonObject& extra = {}) {
        QJsonObject root = QFile::exists(NativeDashboardStore::configurationURL())
                               ? TestFiles::readJson(NativeDashboardStore::configurationURL())
                               : NativeDashboardStore::defaultConfiguration();
        root.insert(QStringLiteral("libraries"), libraries);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            root.insert(it.key(), it.value());
        return TestFiles::writeJson(NativeDashboardStore::configurationURL(), root);
    }
    static QString logText() {
        return QString::fromUtf8(TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL()));
    }

private:
    ViewFixture m_view;
    std::unique_ptr<PythonService> m_failingEngine;
};
