#pragma once

#include "SetupDetectionService.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Helpers of the detection tests: configuration files, fake tools and options that keep every
// search inside the test's own folders.
namespace DetectionTestSupport {

using TestFiles::readFile;
using TestFiles::readJson;
using TestFiles::writeFile;
using TestFiles::writeJson;

// An executable shell script at `path`.
inline bool writeTool(const QString& path, const QByteArray& body) {
    if (!writeFile(path, "#!/bin/sh\n" + body + "\n"))
        return false;
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ExeOther);
}

// Options whose tool search looks only below `toolRoot` (…/bin, …/versions/*/bin, PATH
// …/path) and whose shared tools folder is `sharedDir`.
inline SetupDetectionService::Options isolatedOptions(const QString& sharedDir, const QString& toolRoot) {
    SetupDetectionService::Options options;
    options.supportBasePath = sharedDir;
    options.toolSearch.preferredBinFolder = toolRoot + QStringLiteral("/bin");
    options.toolSearch.versionedBases = {toolRoot + QStringLiteral("/versions")};
    options.toolSearch.pathVariable = toolRoot + QStringLiteral("/path");
    options.timeoutSeconds = 5.0;
    return options;
}

// The entry the quick setup writes for a library it found: the engine's keys, daily at 02:00.
inline QJsonObject quickSetupEntry(const QString& name, const QString& folder) {
    return {{"dbname", name},
            {"backup_dir", folder},
            {"interval_seconds", 86400},
            {"backup_time", "02:00"},
            {"enabled", true}};
}

inline QString logText(const SetupDetectionService& service) {
    return QString::fromUtf8(readFile(service.setupDetectionLogPath()));
}

} // namespace DetectionTestSupport
