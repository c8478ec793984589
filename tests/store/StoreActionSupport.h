/*
 * Lets tests call the store's coroutine save synchronously and work with the files the store uses.
 * run blocks on a task through QCoro::waitFor. saveCatching turns a thrown
 * NativeDashboardStoreError into an optional value inside the coroutine, and save chains the two
 * with a default engine state and success message. The log and configuration helpers read and
 * write at the store's own URLs. library builds entries that writeLibraries places into the
 * store's default configuration.
 */
#pragma once

#include "NativeDashboardStore.h"
#include "NativeDashboardStoreError.h"
#include "TestFiles.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// Helpers for driving the store's coroutine actions from tests.
namespace StoreAction {

// Blocks the caller until the task completes and returns its value; the task is moved in, so the
// caller's handle is spent.
template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Parameters are taken by value so their copies live in the coroutine frame across the suspension,
// even though save passes references. Only NativeDashboardStoreError is caught; any other
// exception is left uncaught.
inline QCoro::Task<std::optional<NativeDashboardStoreError>>
saveCatching(NativeDashboardStore& store, NativeProjectLibraryEditValues values, QUrl webURL,
             EngineState state, QString successMessage) {
    std::optional<NativeDashboardStoreError> failure;
    try {
        co_await store.saveProjectLibrary(values, webURL, state, successMessage);
    } catch (const NativeDashboardStoreError& error) {
        failure = error;
    }
    co_return failure;
}

// The save's error, or none when it succeeded.
inline std::optional<NativeDashboardStoreError>
save(NativeDashboardStore& store, const NativeProjectLibraryEditValues& values, const QUrl& webURL,
     const EngineState& state = EngineState::running(),
     const QString& successMessage = QStringLiteral("Saved.")) {
    return run(saveCatching(store, values, webURL, state, successMessage));
}

// Rereads the whole log on every call, so entries written since the previous call are included.
inline QString logText() {
    return QString::fromUtf8(TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL()));
}

// The messages of the log's entries that begin with `prefix`, without their time stamps.
inline QStringList logEntries(const QString& prefix) {
    QStringList found;
    for (const QString& line : logText().split(QLatin1Char('\n'))) {
        // A line "[stamp] message" yields the text two characters past the first "] ". A line that
        // does not start with "[" or has no "] " is skipped.
        const qsizetype start = line.indexOf(QStringLiteral("] "));
        if (line.startsWith(QLatin1Char('[')) && start > 0 && line.mid(start + 2).startsWith(prefix))
            found.append(line.mid(start + 2));
    }
    return found;
}

// The first line of a technical details text that begins with `label`; details quote the
// configuration file unchanged, so line positions shift with its length.
inline QString detailLine(const QString& details, const QString& label) {
    // Returns an empty string when no line starts with label.
    for (const QString& line : details.split(QLatin1Char('\n'))) {
        if (line.startsWith(label))
            return line;
    }
    return QString();
}

// insert overwrites, so keys in extra replace the defaults; for example {"enabled": true} gives an
// enabled entry.
inline QJsonObject library(const QString& name, const QString& folder, const QJsonObject& extra = {}) {
    QJsonObject entry{{"dbname", name},
                      {"backup_dir", folder},
                      {"interval_seconds", 86400},
                      {"backup_time", "02:00"},
                      {"enabled", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// extra is applied after libraries is set, so it can override any top-level key, libraries
// included. The result is whether the JSON write succeeded.
inline bool writeLibraries(const QJsonArray& libraries, const QJsonObject& extra = {}) {
    QJsonObject root = NativeDashboardStore::defaultConfiguration();
    root.insert(QStringLiteral("libraries"), libraries);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root.insert(it.key(), it.value());
    return TestFiles::writeJson(NativeDashboardStore::configurationURL(), root);
}

// Gives an empty array when the stored object has no libraries key or its value is not an array.
inline QJsonArray fileLibraries() {
    return TestFiles::readJson(NativeDashboardStore::configurationURL())
        .value(QStringLiteral("libraries"))
        .toArray();
}

} // namespace StoreAction
