#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What one dashboard reload found: the libraries it now shows, the shape errors of the file it
// read, or the text of the error that stopped it.
struct NativeDashboardLoadResult {
    qint64 libraryCount = 0;
    QStringList libraryNames;
    QStringList validationErrors;
    std::optional<QString> errorDescription;
};
