/*
 * Whole-file read and write helpers: writes create missing parent folders and truncate, reads
 * return empty on failure.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small file helpers for tests: whole-file reads and writes, parents created on demand.
namespace TestFiles {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure, so a partial file returns false.
    return file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeJson(const QString& path, const QJsonObject& object) {
    return writeFile(path, QJsonDocument(object).toJson());
}

inline QJsonObject readJson(const QString& path) {
    // Unreadable or invalid JSON, or a top-level array, yields an empty object.
    return QJsonDocument::fromJson(readFile(path)).object();
}

} // namespace TestFiles
