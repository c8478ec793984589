#include "NativeDashboardStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

const QString redacted = QStringLiteral("<redacted>");

const std::array<QStringView, 3> sensitiveWords{u"password", u"secret", u"token"};

// How often escapes are read one inside another (JSON quoted inside JSON, and so on) before
// text whose escapes still nest is taken to hold a word.
constexpr int escapeReadings = 8;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'' || c == u'`';
}

// What stays visible of a masked text: blanks, line breaks, quotes and the marks that separate
// keys, values and entries.
bool isLayout(QChar c) {
    return isBlank(c) || isLineBreak(c) || isQuote(c) || QStringView(u"{}[]:=,").contains(c);
}

bool mentionsWord(QStringView text) {
    return std::any_of(sensitiveWords.begin(), sensitiveWords.end(),
                       [text](QStringView word) { return text.contains(word, Qt::CaseInsensitive); });
}

// Whether reading the escapes of the text would change it: a backslash before any character.
bool hasEscape(QStringView text) {
    const qsizetype backslash = text.indexOf(u'\\');
    return backslash >= 0 && backslash + 1 < text.size();
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// One reading of JSON-style escapes, leniently: "\u0077" stands for "w", and so does "\w".
QString withEscapesRead(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const QStringView digits = text.mid(i + 2, 4);
        if (text[i + 1] == u'u' && digits.size() == 4 &&
            std::all_of(digits.begin(), digits.end(), isHexDigit)) {
            result += QChar(char16_t(digits.toUShort(nullptr, 16)));
            i += 5;
        } else {
            result += text[++i];
        }
    }
    return result;
}

// Whether one of the words appears in any case, in the text as it stands or after its escapes
// are read, however deeply they nest.
bool holdsSensitiveWord(QStringView text) {
    if (mentionsWord(text))
        return true;
    if (!hasEscape(text))
        return false;
    QString read = withEscapesRead(text);
    for (int reading = 1; !mentionsWord(read); ++reading) {
        if (!hasEscape(read))
            return false;
        if (reading == escapeReadings)
            return true;
        read = withEscapesRead(read);
    }
    return true;
}

// The index of the quote that closes the quoted text opened at `open`, escaped quotes skipped;
// the line's end when the line holds none, as quoted JSON text never spans lines.
qsizetype quotedEnd(QStringView text, qsizetype open) {
    qsizetype i = open + 1;
    while (i < text.size() && !isLineBreak(text[i]) && text[i] != text[open]) {
        const bool escape = text[i] == u'\\' && i + 1 < text.size() && !isLineBreak(text[i + 1]);
        i += escape ? 2 : 1;
    }
    return i;
}

// The end of unquoted text beginning at `start`: up to the next layout mark, blanks between its
// words included and blanks after it not; a backslash takes the character after it along.
qsizetype bareEnd(QStringView text, qsizetype start) {
    qsizetype end = start;
    for (qsizetype i = start; i < text.size();) {
        if (text[i] == u'\\' && i + 1 < text.size() && !isLineBreak(text[i + 1])) {
            i += 2;
            end = i;
        } else if (isBlank(text[i])) {
            ++i;
        } else if (isLayout(text[i])) {
            break;
        } else {
            end = ++i;
        }
    }
    return end;
}

// The text with every quoted text and every unquoted word run replaced by "<redacted>": what
// stays are only layout characters found outside quoted text, so whichever way the damaged
// text pairs up, no character of a value is shown. Empty quotes stay empty.
QString maskedValues(QStringView text) {
    QString result;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (isQuote(c)) {
            const qsizetype end = quotedEnd(text, i);
            result += c;
            if (end > i + 1)
                result += redacted;
            const bool closed = end < text.size() && text[end] == c;
            if (closed)
                result += c;
            i = closed ? end + 1 : end;
        } else if (isLayout(c)) {
            result += c;
            ++i;
        } else {
            result += redacted;
            i = bareEnd(text, i);
        }
    }
    return result;
}

} // namespace

QJsonValue NativeDashboardStore::redactSensitiveValues(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject result;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool sensitive = it.key().toLower().contains(QStringLiteral("password"));
            if (sensitive)
                result.insert(it.key(),
                              it.value().isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(redacted));
            else
                result.insert(it.key(), redactSensitiveValues(it.value()));
        }
        return result;
    }
    if (value.isArray()) {
        // A list of plain values holds no keys: it is kept as it is, shared, so that a huge one
        // is not copied.
        const QJsonArray array = value.toArray();
        if (std::none_of(array.begin(), array.end(),
                         [](const QJsonValue& element) { return element.isObject() || element.isArray(); }))
            return value;
        QJsonArray result;
        for (const QJsonValue& element : value.toArray())
            result.append(redactSensitiveValues(element));
        return result;
    }
    return value;
}

// Text that is not JSON: its quotes may pair up differently from what its writer meant, so no
// key can be told from a value with certainty. Once "password", "secret" or "token" appears in
// it, every value it might hold is hidden and only its layout is shown.
QString NativeDashboardStore::redactSensitiveText(const QString& text) {
    return redactSensitiveText(text, text);
}

QString NativeDashboardStore::redactSensitiveText(QStringView shown, QStringView whole) {
    if (!holdsSensitiveWord(whole))
        return shown.toString();
    return maskedValues(shown);
}
