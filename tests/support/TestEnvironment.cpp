/*
 * Points the platform layer's four environment variables at folders inside a fresh temporary
 * folder and puts the earlier values back on destruction. Each earlier value is saved before it is
 * overwritten; a null saved value means the variable was unset, and it is unset again.
 * installResources fills the resources folder with symlinks to each entry of the build's resources
 * folder.
 */
#include "TestEnvironment.h"

#include "TestPaths.h"

#include <QDir>
#include <QFile>

namespace {

const char* const variables[] = {"KOLVANE_BACKUP_SHARED_DIR", "KOLVANE_BACKUP_DEFAULT_BACKUP_DIR",
                                 "KOLVANE_BACKUP_SETTINGS_FILE", "KOLVANE_BACKUP_RESOURCES_DIR"};

} // namespace

TestEnvironment::TestEnvironment() : m_root(QDir::tempPath() + QStringLiteral("/kvb-test-XXXXXX")) {
    for (const char* name : variables)
        m_saved.append({name, qgetenv(name)});
    // Readable by the unprivileged user that some checks run as.
    QFile::setPermissions(root(), QFile::permissions(root()) | QFile::ExeOther | QFile::ReadOther);
    qputenv("KOLVANE_BACKUP_SHARED_DIR", QFile::encodeName(sharedDir()));
    qputenv("KOLVANE_BACKUP_DEFAULT_BACKUP_DIR", QFile::encodeName(backupDir()));
    qputenv("KOLVANE_BACKUP_SETTINGS_FILE", QFile::encodeName(settingsFile()));
    qputenv("KOLVANE_BACKUP_RESOURCES_DIR", QFile::encodeName(resourcesDir()));
}

TestEnvironment::~TestEnvironment() {
    for (const auto& [name, value] : m_saved) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void TestEnvironment::installResources() const {
    const QString source = TestPaths::buildResourcesDir();
    QDir().mkpath(resourcesDir());
    for (const QString& entry :
         QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        QFile::link(source + QLatin1Char('/') + entry, resourcesDir() + QLatin1Char('/') + entry);
}
