/*
 * Takes a picture of the configuration file and answers questions about it. configurationSnapshot
 * reads the file as redacted text and as a JSON object, then collects library names and shape
 * errors. logSummary turns the snapshot into one log line. containsLibrary matches names loosely
 * through folded().
 */
#include "NativeConfigurationSnapshot.h"

#include "BoundedText.h"
#include "NativeDashboardStore.h"

#include <QJsonArray>

namespace {

// Case and diacritics folded away, independent of the locale.
QString folded(const QString& text) {
    // Decomposing first splits an accented letter into its base letter and combining marks: "É"
    // becomes "E" plus U+0301, and dropping the marks and case-folding leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            result.append(character);
    }
    return result.toCaseFolded();
}

} // namespace

QString NativeConfigurationSnapshot::logSummary() const {
    return QStringList{
        QStringLiteral("path=") + path,
        QStringLiteral("library_count=") + QString::number(libraryCount),
        QStringLiteral("library_names=") +
            BoundedText::list(libraryNames, QStringLiteral(", "), QStringLiteral("<none>")),
        QStringLiteral("validation=") +
            BoundedText::list(validationErrors, QStringLiteral("; "), QStringLiteral("valid")),
        QStringLiteral("read_error=") + readError.value_or(QStringLiteral("<none>")),
        QStringLiteral("raw_config=") + rawContent.value_or(QStringLiteral("<unavailable>")),
    }
        .join(QStringLiteral("; "));
}

bool NativeConfigurationSnapshot::containsLibrary(const QString& name) const {
    const QString wanted = folded(name.trimmed());
    if (wanted.isEmpty())
        return false;
    // Stored names are folded but not trimmed again, because configurationSnapshot trimmed them
    // when it collected them.
    return std::any_of(libraryNames.cbegin(), libraryNames.cend(),
                       [&wanted](const QString& entry) { return folded(entry) == wanted; });
}

NativeConfigurationSnapshot NativeDashboardStore::configurationSnapshot() {
    NativeConfigurationSnapshot snapshot;
    snapshot.path = configurationURL();
    const std::optional<QString> redacted = redactedConfigurationContent(snapshot.path);
    NativeConfigurationError error;
    const std::optional<QJsonObject> object = readConfigurationObject(snapshot.path, &error);
    // When the read fails, libraryCount stays 0 and both lists stay empty; rawContent comes from a
    // second read of the text here, not from the earlier one.
    if (!object) {
        snapshot.readError = describe(error);
        snapshot.rawContent = redactedConfigurationContent(snapshot.path);
        return snapshot;
    }
    snapshot.validationErrors = configurationShapeErrors(*object);
    const QJsonValue libraries = object->value(QStringLiteral("libraries"));
    if (libraries.isArray()) {
        const QJsonArray entries = libraries.toArray();
        // The count includes non-object and nameless entries, so libraryCount can be larger than
        // libraryNames.size().
        snapshot.libraryCount = entries.size();
        for (const QJsonValue& entry : entries) {
            const QJsonValue name = entry.toObject().value(QStringLiteral("dbname"));
            // A non-object entry becomes an empty object through toObject(), so it yields no name;
            // so does a non-string or blank dbname.
            const QString trimmed = name.isString() ? name.toString().trimmed() : QString();
            if (!trimmed.isEmpty())
                snapshot.libraryNames.append(trimmed);
        }
    }
    snapshot.rawContent = redacted;
    return snapshot;
}
