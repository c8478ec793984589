#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A read-only picture of the shared configuration file at one moment, taken around a library
// save to prove that the engine wrote what was asked. NativeDashboardStore::configurationSnapshot()
// takes one.
struct NativeConfigurationSnapshot {
    QString path;
    // Elements of the top-level "libraries" list of any kind; 0 when it is not a list.
    qint64 libraryCount = 0;
    // Trimmed non-empty "dbname" texts of the object elements, in file order.
    QStringList libraryNames;
    QStringList validationErrors;
    std::optional<QString> readError;
    // Redacted file text; absent when the file cannot be read as text.
    std::optional<QString> rawContent;

    // Six "key=value" items joined with "; "; the lists show their first items and count the rest,
    // the raw content is inserted as it was read.
    QString logSummary() const;
    // Trimmed name compared ignoring case and diacritics.
    bool containsLibrary(const QString& name) const;
};
