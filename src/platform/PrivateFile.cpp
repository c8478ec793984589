#include "PrivateFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

bool readWhole(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool PrivateFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // Set before any byte is written, so the password is never readable by others.
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool PrivateFile::restrictToOwner(const QString& path) {
    return QFile::setPermissions(path, ownerOnly);
}

bool PrivateFile::copyReplacing(const QString& source, const QString& destination, QString* error) {
    QByteArray bytes;
    if (!readWhole(source, &bytes, error))
        return false;
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool PrivateFile::copyNew(const QString& source, const QString& destination, QString* error) {
    QByteArray bytes;
    if (!readWhole(source, &bytes, error))
        return false;
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        setError(error, file.errorString());
        return false;
    }
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, file.errorString());
        file.close();
        QFile::remove(destination);
        return false;
    }
    return true;
}
