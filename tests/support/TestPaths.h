#pragma once

#include <QString>

// Where the tests find the source tree's support files and the build's resources folder.
class TestPaths {
public:
    static QString sourceDir() { return QStringLiteral(KVB_SOURCE_DIR); }
    static QString supportFile(const QString& name) {
        return sourceDir() + QStringLiteral("/tests/support/") + name;
    }
    static QString buildResourcesDir() { return QStringLiteral(KVB_BUILD_RESOURCES_DIR); }
};
