#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Bounds for text that is logged or shown as technical details, where a value or a list taken
// from a file could otherwise be as large as the file. A value is cut on a whole character (no
// UTF-8 sequence or surrogate pair is split) and says how many bytes were left out; a list shows
// its first items and counts the rest.
class BoundedText {
public:
    // One value in a line (a name, a key list, a joined list), in UTF-8 bytes.
    static constexpr qsizetype valueLimit = 8 * 1024;
    // Items shown of a list, and kept where a list is gathered only to be shown.
    static constexpr qsizetype listItemLimit = 100;

    // The length of the longest prefix of `utf8` within `limit` bytes that ends on a whole character.
    static qsizetype utf8PrefixLength(QByteArrayView utf8, qsizetype limit);
    // The bytes `text` takes in UTF-8, counted without encoding it.
    static qsizetype utf8Size(QStringView text);
    // "<N more bytes not shown>"
    static QString leftOut(qsizetype bytes);

    // `text` unchanged when it takes at most `limit` UTF-8 bytes; otherwise a prefix, one blank and
    // what was left out, together within `limit` bytes.
    static QString cut(const QString& text, qsizetype limit = valueLimit);
    // The same for text in UTF-8, with `separator` before what was left out.
    static QByteArray cutBytes(QByteArrayView utf8, qsizetype limit, char separator = ' ');

    // The items joined, or `empty` when there are none: at most listItemLimit of them, each cut,
    // the whole within valueLimit, then `separator` + "and N more" for the rest of `total` (how
    // many items there were, when only the first ones were kept).
    static QString list(const QStringList& items, const QString& separator, const QString& empty,
                        qsizetype total = -1);

    // Technical details' one-line form of program output or a response body: line feeds become
    // blanks, trimmed, "<empty>" when nothing is left, cut to `limit` user-perceived characters
    // followed by "...".
    static QString summary(const QString& text, qsizetype limit);

    // A list gathered only to be shown: keeps the first listItemLimit items and counts the rest.
    struct List {
        QStringList items;
        qsizetype total = 0;

        void append(const QString& item);
        // Appends what `make` returns, calling it only while items are still kept.
        template <typename Make> void appendMade(Make make) {
            if (items.size() < listItemLimit)
                items.append(make());
            ++total;
        }
        QString joined(const QString& separator, const QString& empty) const;
    };
};
