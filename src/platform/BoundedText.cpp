/*
 * Bounds text by its UTF-8 size without encoding it, counting bytes per UTF-16 unit. cut and
 * cutBytes keep the longest prefix of whole characters that leaves markerRoom free, then append
 * the count of bytes left out. list joins at most listItemLimit cut items and counts the rest.
 * List gathers items for list, and summary limits text by user-perceived characters instead of
 * bytes.
 */
#include "BoundedText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Room kept for the blank and "<N more bytes not shown>" with a count of up to 19 digits.
constexpr qsizetype markerRoom = 48;

// The UTF-8 bytes of the character at `text[i]`; `units` is set to the UTF-16 units it spans.
qsizetype characterBytes(QStringView text, qsizetype i, qsizetype& units) {
    // For example, 'A' takes 1 byte, U+00E9 takes 2, U+20AC takes 3, and a surrogate pair takes 4
    // bytes over 2 units.
    const char16_t unit = text[i].unicode();
    units = 1;
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        units = 2;
        return 4;
    }
    // Lone surrogates are encoded as a replacement character.
    return 3;
}

} // namespace

// The loop backs away from continuation bytes (10xxxxxx) until the cut sits at the start of a
// character. For "a" followed by C3 A9 and a limit of 2, byte 2 is a continuation, so the cut
// becomes 1.
qsizetype BoundedText::utf8PrefixLength(QByteArrayView utf8, qsizetype limit) {
    if (utf8.size() <= limit)
        return utf8.size();
    qsizetype cut = std::max<qsizetype>(limit, 0);
    while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

qsizetype BoundedText::utf8Size(QStringView text) {
    qsizetype bytes = 0;
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        bytes += characterBytes(text, i, units);
    return bytes;
}

QString BoundedText::leftOut(qsizetype bytes) {
    return QStringLiteral("<%1 more bytes not shown>").arg(bytes);
}

QString BoundedText::cut(const QString& text, qsizetype limit) {
    // Every UTF-16 unit takes at most three bytes, so short text needs no counting.
    if (text.size() * 3 <= limit)
        return text;
    const qsizetype total = utf8Size(text);
    if (total <= limit)
        return text;
    // A limit below markerRoom leaves a room of 0, so no text is kept before the marker.
    const qsizetype room = std::max<qsizetype>(limit - markerRoom, 0);
    qsizetype bytes = 0;
    qsizetype end = 0;
    qsizetype units = 1;
    // The loop stops at the first character that does not fit, so it never splits a surrogate
    // pair.
    for (; end < text.size(); end += units) {
        const qsizetype size = characterBytes(text, end, units);
        if (bytes + size > room)
            break;
        bytes += size;
    }
    // The count is of the bytes dropped: with total 200 and 52 kept, the marker reads "<148 more
    // bytes not shown>".
    return text.first(end) + QLatin1Char(' ') + leftOut(total - bytes);
}

QByteArray BoundedText::cutBytes(QByteArrayView utf8, qsizetype limit, char separator) {
    if (utf8.size() <= limit)
        return utf8.toByteArray();
    // The prefix is trimmed back to a character start before the marker is appended.
    const qsizetype kept = utf8PrefixLength(utf8, std::max<qsizetype>(limit - markerRoom, 0));
    return utf8.first(kept).toByteArray() + separator + leftOut(utf8.size() - kept).toLatin1();
}

QString BoundedText::list(const QStringList& items, const QString& separator, const QString& empty,
                          qsizetype total) {
    // The default of -1 makes total the number of items given.
    total = std::max(total, items.size());
    if (total == 0)
        return empty;
    QString joined;
    qsizetype shown = 0;
    // Joining stops after 100 items, or once the joined text reaches valueLimit UTF-16 units.
    for (; shown < items.size() && shown < listItemLimit && joined.size() < valueLimit; ++shown) {
        if (shown > 0)
            joined += separator;
        joined += cut(items[shown]);
    }
    // The joined text is cut as a whole, so the result stays within valueLimit bytes before the
    // "more" part.
    joined = cut(joined);
    if (shown == total)
        return joined;
    const QString more = QStringLiteral("and %1 more").arg(total - shown);
    // For 150 short items the result is the first 100 followed by "and 50 more". With no items
    // kept but a positive total, only "and N more" is returned.
    return shown == 0 ? more : joined + separator + more;
}

void BoundedText::List::append(const QString& item) {
    if (items.size() < listItemLimit)
        items.append(item);
    // Items past the limit are dropped, but total still counts them so joined can say how many.
    ++total;
}

QString BoundedText::List::joined(const QString& separator, const QString& empty) const {
    return list(items, separator, empty, total);
}

QString BoundedText::summary(const QString& text, qsizetype limit) {
    QString flattened = text;
    flattened.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flattened = flattened.trimmed();
    if (flattened.isEmpty())
        return QStringLiteral("<empty>");
    // The finder counts grapheme clusters, so a base letter with its combining marks counts as one
    // character.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, flattened);
    qsizetype count = 0;
    while (characters.toNextBoundary() >= 0) {
        // "..." is added only when text remains after the limit: with a limit of 3, "abcd" gives
        // "abc..." and "abc" stays whole.
        if (++count == limit) {
            const qsizetype end = characters.position();
            if (end < flattened.size())
                return flattened.left(end) + QStringLiteral("...");
            break;
        }
    }
    return flattened;
}
