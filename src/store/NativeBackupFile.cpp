#include "NativeBackupFile.h"

#include "NativeDateFormat.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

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

// The entry's name, or nothing when it is not valid UTF-8: such names cannot be spelled back to
// the file, so the listing has always left them out.
std::optional<QString> decodedName(const char* name) {
    const QByteArrayView bytes(name);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Milliseconds since the epoch, rounded down. A time of exactly the epoch has always been shown
// as unknown (Qt's file information reads it as no time), so it stays so.
std::optional<qint64> modificationMilliseconds(const struct stat& status) {
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    if (milliseconds == 0)
        return std::nullopt;
    return milliseconds;
}

// A fresh identity per file from one random draw per scan: distinct within the scan, new with
// every scan.
QUuid identity(const QUuid& scanIdentity, qsizetype index) {
    QUuid id = scanIdentity;
    id.data1 ^= quint32(index);
    id.data2 ^= quint16(quint64(index) >> 32);
    return id;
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

QString NativeBackupFile::path() const {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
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

    // One pass over the folder: names from readdir, times and sizes from fstatat (following
    // links, as the file manager shows them). Times stay in UTC until they are shown.
    const int folderFd =
        ::open(QFile::encodeName(backupDestination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return {};
    const std::unique_ptr<DIR, DirCloser> folder(::fdopendir(folderFd));
    if (!folder) {
        ::close(folderFd);
        return {};
    }

    QStringList beginnings{(libraryName + QLatin1Char('_')).normalized(QString::NormalizationForm_C)};
    const QString safe = (safeName(libraryName) + QLatin1Char('_')).normalized(QString::NormalizationForm_C);
    if (safe != beginnings.first())
        beginnings.append(safe);
    const QUuid scanIdentity = QUuid::createUuid();

    std::vector<NativeBackupFile> found;
    // Newest first; undated entries sort below every real time.
    std::vector<std::pair<qint64, qsizetype>> order;
    while (const dirent* entry = ::readdir(folder.get())) {
        // Hidden entries (and "." and "..") are left out.
        if (entry->d_name[0] == '.')
            continue;
        std::optional<QString> name = decodedName(entry->d_name);
        if (!name || !matchesLibrary(*name, beginnings))
            continue;
        NativeBackupFile file;
        file.id = identity(scanIdentity, qsizetype(found.size()));
        file.folder = backupDestination;
        file.name = std::move(*name);
        qint64 key = std::numeric_limits<qint64>::min();
        struct stat status;
        if (::fstatat(::dirfd(folder.get()), entry->d_name, &status, 0) == 0) {
            if (const std::optional<qint64> milliseconds = modificationMilliseconds(status)) {
                key = *milliseconds;
                file.modifiedAt = QDateTime::fromMSecsSinceEpoch(key, Qt::UTC);
            }
            if (!S_ISDIR(status.st_mode))
                file.sizeBytes = status.st_size;
        }
        order.emplace_back(key, qsizetype(found.size()));
        found.push_back(std::move(file));
    }
    // Ties keep the folder's listing order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<NativeBackupFile> files;
    files.reserve(qsizetype(found.size()));
    for (const auto& [key, index] : order)
        files.append(std::move(found[size_t(index)]));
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
