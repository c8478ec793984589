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

inline QString logText(const SetupDetectionService& service) {
    return QString::fromUtf8(readFile(service.setupDetectionLogPath()));
}

} // namespace DetectionTestSupport
