#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small file helpers shared by the store tests.
namespace StoreTest {

using TestFiles::readFile;
using TestFiles::writeFile;

inline QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

inline QJsonValue value(const QByteArray& json) {
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(QStringLiteral("v"));
}

} // namespace StoreTest
