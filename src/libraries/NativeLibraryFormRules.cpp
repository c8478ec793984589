/*
 * Checks the settings a library sheet collects before a save. A typed backup time is read piece by
 * piece into a strict hour and minute and written back as zero-padded HH:mm. A backup destination
 * is judged with stat and access calls on the path itself, or on its parent folder when the path
 * does not exist yet. Each call reads the file system afresh and keeps nothing between calls.
 */
#include "NativeLibraryFormRules.h"

#include <QFile>
#include <QStringList>

#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeLibraryFormRules {

namespace {

// A signed decimal integer: an optional sign and ASCII digits only, within 64 bits.
std::optional<qint64> decimalInteger(const QString& piece) {
    // Examples: "-0042" gives -42 and "+7" gives 7, while "+", "-", "", " 7" and "7a" give none.
    // Pieces are not trimmed one by one, so "7 : 05" is refused.
    qsizetype position = 0;
    bool negative = false;
    if (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-'))) {
        negative = piece.front() == QLatin1Char('-');
        position = 1;
    }
    if (position == piece.size())
        return std::nullopt;
    // Accumulate towards the negative end, which holds one more value than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; position < piece.size(); ++position) {
        const char16_t c = piece.at(position).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Stops before value * 10 - digit could pass the lowest value. Division rounds towards
        // zero, so the bound is the smallest value that still fits: "-9223372036854775808" is
        // accepted, and one more unit is not.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart, so "9223372036854775808" without a minus sign
    // is refused here.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

struct PathState {
    bool exists = false;
    bool isFolder = false;
};

PathState inspect(const QByteArray& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder. Any failure, not only
    // absence, reads as missing.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode)};
}

bool isWritable(const QByteArray& path) {
    return ::access(path.constData(), W_OK) == 0;
}

} // namespace

QString trimmed(const QString& text) {
    return text.trimmed();
}

std::optional<QString> normalizedBackupTime(const QString& text) {
    // Example: " 7::5 " trims to "7::5", splits to "7" and "5" and gives "07:05". "24:00", "7" and
    // "1:2:3" give none.
    const QStringList pieces = trimmed(text).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<qint64> hour = decimalInteger(pieces.at(0));
    const std::optional<qint64> minute = decimalInteger(pieces.at(1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(*hour, 2, 10, QLatin1Char('0')).arg(*minute, 2, 10, QLatin1Char('0'));
}

std::optional<QString> backupDestinationAttentionMessage(const QString& successPrefix, const QString& path) {
    // A relative path would be stored as typed and resolved against whatever folder the engine
    // runs in, so it can never be judged usable here.
    if (!path.startsWith(QLatin1Char('/')))
        return successPrefix + destinationSentence;
    QString absolute = path;
    // Trailing slashes are dropped so that "/data/backups/" is judged as "/data/backups" and its
    // parent can be found; a lone "/" stays as it is.
    while (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/')))
        absolute.chop(1);
    const QByteArray encoded = QFile::encodeName(absolute);
    const PathState destination = inspect(encoded);
    if (destination.exists) {
        if (!destination.isFolder)
            return successPrefix + destinationSentence;
        return isWritable(encoded) ? std::nullopt : std::optional(successPrefix + folderAccessSentence);
    }
    // A missing destination is usable when its parent folder is writable. For "/backups" the slash
    // is at 0, so the parent is the root.
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QByteArray parent = QFile::encodeName(slash == 0 ? QStringLiteral("/") : absolute.left(slash));
    const PathState parentState = inspect(parent);
    if (!parentState.exists || !parentState.isFolder)
        return successPrefix + destinationSentence;
    return isWritable(parent) ? std::nullopt : std::optional(successPrefix + folderAccessSentence);
}

} // namespace NativeLibraryFormRules
