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

// The code points of a text; a surrogate without its partner stays a code point of its own
// (the engine sees it the same way), rather than becoming U+FFFD as in QString::toUcs4().
QList<char32_t> codePoints(const QString& text) {
    QList<char32_t> codes;
    codes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codes.append(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            codes.append(unit.unicode());
        }
    }
    return codes;
}

bool extendsCharacter(char32_t previous, char32_t code, int regionalRun) {
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing || code == 0x200D || (code >= 0x1F3FB && code <= 0x1F3FF))
        return true;
    if (previous == 0x200D || (previous == u'\r' && code == u'\n'))
        return true;
    return code >= 0x1F1E6 && code <= 0x1F1FF && regionalRun % 2 == 1;
}

QList<QList<char32_t>> userCharacters(const QString& text) {
    QList<QList<char32_t>> characters;
    char32_t previous = 0;
    int regionalRun = 0;
    for (const char32_t code : codePoints(text)) {
        if (!characters.isEmpty() && extendsCharacter(previous, code, regionalRun))
            characters.last().append(code);
        else
            characters.append(QList<char32_t>{code});
        regionalRun = code >= 0x1F1E6 && code <= 0x1F1FF ? regionalRun + 1 : 0;
        previous = code;
    }
    return characters;
}

bool isBidiControl(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool isForbiddenInName(char32_t code) {
    const QChar::Category category = QChar::category(code);
    return code == u'/' || category == QChar::Other_Control || category == QChar::Other_Surrogate ||
           isBidiControl(code);
}

bool keepsCharacter(const QList<char32_t>& character) {
    if (character.size() == 1 && (character[0] == u'-' || character[0] == u'_' || character[0] == u'.'))
        return true;
    return QChar::isLetterOrNumber(character[0]) &&
           std::none_of(character.begin(), character.end(), isForbiddenInName);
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
    for (const QList<char32_t>& character : userCharacters(name))
        safe += keepsCharacter(character) ? QString::fromUcs4(character.constData(), character.size())
                                          : QStringLiteral("_");
    qsizetype first = 0;
    qsizetype last = safe.size();
    while (first < last && (safe[first] == u'_' || safe[first] == u'.'))
        ++first;
    while (last > first && safe[last - 1] == u'_')
        --last;
    safe = safe.mid(first, last - first);
    return safe.isEmpty() ? QStringLiteral("database") : safe;
}
