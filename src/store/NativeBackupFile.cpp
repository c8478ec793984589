#include "NativeBackupFile.h"

#include "NativeDateFormat.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// True when a character boundary lies at `position`. Below U+0300 no character joins its
// neighbour (our prefixes end with "_" and the extension begins with "."), so the text segmenter
// is only asked about names with combining marks and the like around the position.
bool isCharacterBoundary(const QString& text, qsizetype position) {
    if (position <= 0 || position >= text.size())
        return true;
    if (text[position - 1].unicode() < 0x300 && text[position].unicode() < 0x300)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

bool startsWithWhole(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) && isCharacterBoundary(text, prefix.size());
}

bool endsWithWhole(const QString& text, const QString& suffix) {
    return text.endsWith(suffix) && isCharacterBoundary(text, text.size() - suffix.size());
}

bool matchesLibrary(const QString& fileName, const QStringList& beginnings) {
    static const QString extension = QStringLiteral(".backup");
    // Decomposed and composed spellings of one name count as the same name.
    const QString name = fileName.normalized(QString::NormalizationForm_C);
    if (!endsWithWhole(name, extension))
        return false;
    return std::any_of(beginnings.begin(), beginnings.end(),
                       [&](const QString& beginning) { return startsWithWhole(name, beginning); });
}

// The backup engine splits names the same way, so that both spell a library's backup files
// alike: a character goes on with combining marks, a zero-width joiner and what follows it,
// skin-tone modifiers, CR LF, and a second regional indicator of a pair. (Qt's grapheme rules
// differ from the engine's for some scripts and emoji sequences.)
bool extendsCharacter(char32_t previous, char32_t code, int regionalRun) {
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing || code == 0x200D || (code >= 0x1F3FB && code <= 0x1F3FF))
        return true;
    if (previous == 0x200D || (previous == u'\r' && code == u'\n'))
        return true;
    return code >= 0x1F1E6 && code <= 0x1F1FF && regionalRun % 2 == 1;
}

QList<QString> userCharacters(const QString& text) {
    QList<QString> characters;
    char32_t previous = 0;
    int regionalRun = 0;
    for (const char32_t code : text.toUcs4()) {
        const QString piece = QString::fromUcs4(&code, 1);
        if (!characters.isEmpty() && extendsCharacter(previous, code, regionalRun))
            characters.last() += piece;
        else
            characters.append(piece);
        regionalRun = code >= 0x1F1E6 && code <= 0x1F1FF ? regionalRun + 1 : 0;
        previous = code;
    }
    return characters;
}

} // namespace

QString NativeBackupFile::formatDate(const QDateTime& date) {
    return NativeDateFormat::mediumDateTime(date.toLocalTime());
}

QString NativeBackupFile::formatByteCount(qint64 bytes) {
    static const QLocale locale;
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes > -1000 && bytes < 1000)
        return locale.toString(bytes) + QStringLiteral(" bytes");
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString NativeBackupFile::dateDisplay() const {
    return modifiedAt ? formatDate(*modifiedAt) : QStringLiteral("Unknown");
}

QString NativeBackupFile::sizeDisplay() const {
    return sizeBytes ? formatByteCount(*sizeBytes) : QStringLiteral("Unknown");
}

QList<NativeBackupFile> NativeBackupFile::scan(const QString& libraryName, const QString& backupDestination) {
    if (backupDestination == QStringLiteral("Not selected"))
        return {};
    if (!QFileInfo(backupDestination).isDir())
        return {};

    QStringList beginnings{(libraryName + QLatin1Char('_')).normalized(QString::NormalizationForm_C)};
    const QString safe = (safeName(libraryName) + QLatin1Char('_')).normalized(QString::NormalizationForm_C);
    if (safe != beginnings.first())
        beginnings.append(safe);

    QList<NativeBackupFile> files;
    // Hidden entries are left out because the filter does not ask for them.
    QDirIterator entries(backupDestination, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (!matchesLibrary(name, beginnings))
            continue;
        const QFileInfo info = entries.fileInfo();
        NativeBackupFile file;
        file.id = QUuid::createUuid();
        file.url = QUrl::fromLocalFile(entries.filePath());
        file.name = name;
        if (info.exists()) {
            const QDateTime modified = info.lastModified();
            if (modified.isValid())
                file.modifiedAt = modified;
            if (!info.isDir())
                file.sizeBytes = info.size();
        }
        files.append(file);
    }
    std::stable_sort(files.begin(), files.end(), [](const NativeBackupFile& a, const NativeBackupFile& b) {
        if (!a.modifiedAt)
            return false;
        return !b.modifiedAt || *a.modifiedAt > *b.modifiedAt;
    });
    return files;
}

QString NativeBackupFile::safeName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    const QList<QString> characters = userCharacters(name);
    for (const QString& character : characters) {
        const bool allowed = QChar::isLetterOrNumber(character.toUcs4().value(0)) || character == u"-" ||
                             character == u"_" || character == u".";
        // Each whole character, however many code units it has, becomes one character.
        safe += allowed ? character : QStringLiteral("_");
    }
    qsizetype first = 0;
    qsizetype last = safe.size();
    while (first < last && safe[first] == u'_')
        ++first;
    while (last > first && safe[last - 1] == u'_')
        --last;
    safe = safe.mid(first, last - first);
    return safe.isEmpty() ? QStringLiteral("database") : safe;
}
