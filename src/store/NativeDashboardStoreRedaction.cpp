#include "NativeDashboardStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

const QString redacted = QStringLiteral("<redacted>");

// Shown instead of a damaged text in which a sensitive word stands where neither a key nor a
// plain value can be told for certain: printing any of it could print a secret.
const QString withheld =
    QStringLiteral("<not shown: a password, secret or token in this text cannot be redacted with certainty>");

const std::array<QString, 3> sensitiveWords{QStringLiteral("password"), QStringLiteral("secret"),
                                            QStringLiteral("token")};

// A range of the text and what replaces it; no replacement when nothing is hidden.
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
};

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'' || c == u'`';
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Characters that end the rest of a key name: structure, quotes and line breaks.
bool endsKeyName(QChar c) {
    return isQuote(c) || isLineBreak(c) || QStringView(u":=,{}[]").contains(c);
}

qsizetype skipBlanks(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

qsizetype skipBlanksInLine(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace() && !isLineBreak(text[i]))
        ++i;
    return i;
}

// The index of the quote `quote` that closes the quoted text beginning at `from` (escaped
// characters skipped); the end of the text when it is never closed.
qsizetype closingQuote(QStringView text, qsizetype from, QChar quote) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == quote)
            return i;
    }
    return text.size();
}

// The index after the array or object that opens at `open`; the end of the text when unclosed.
// Quoted text of any of the three quotes is skipped, so a bracket inside a value does not end it.
qsizetype bracketEnd(QStringView text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isQuote(c))
            i = closingQuote(text, i + 1, c);
        else if (c == u'[' || c == u'{')
            ++depth;
        else if ((c == u']' || c == u'}') && --depth == 0)
            return i + 1;
    }
    return text.size();
}

qsizetype lineEnd(QStringView text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && !isLineBreak(text[i]))
        ++i;
    return i;
}

bool isNullAt(QStringView text, qsizetype i) {
    if (!text.mid(i).startsWith(u"null"))
        return false;
    const qsizetype after = i + 4;
    return after == text.size() || text[after].isSpace() || QStringView(u",}]").contains(text[after]);
}

// The value that begins at `i` (after the separator and blanks), whatever its quoting: quoted
// with any quote or an escaped quote, a list or object, or bare text up to the line's end.
TextRange valueRange(QStringView text, qsizetype i) {
    if (i >= text.size())
        return {i, i, {}};
    const QChar first = text[i];
    if (first == u'\\' && i + 1 < text.size() && isQuote(text[i + 1])) {
        // A value quoted inside an escaped text ends at the next such quote, escaped or not.
        const qsizetype close = text.indexOf(text[i + 1], i + 2);
        return {i + 2, close < 0 ? text.size() : close, redacted};
    }
    if (isQuote(first))
        return {i + 1, closingQuote(text, i + 1, first), redacted};
    if (first == u'[' || first == u'{')
        return {i, bracketEnd(text, i), QLatin1Char('"') + redacted + QLatin1Char('"')};
    if (isNullAt(text, i))
        return {i, i, {}};
    return {i, lineEnd(text, i), redacted};
}

// A JSON-style escape read as the character it stands for: the text searched for the words.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

struct DecodedText {
    QString text;
    // For each decoded character the index where it begins in the original, plus the end.
    QList<qsizetype> origin;
};

DecodedText decodedEscapes(QStringView raw) {
    DecodedText decoded;
    decoded.text.reserve(raw.size());
    decoded.origin.reserve(raw.size() + 1);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        decoded.origin.append(i);
        if (raw[i] != u'\\' || i + 1 >= raw.size()) {
            decoded.text += raw[i];
            continue;
        }
        const QStringView digits = raw.mid(i + 2, 4);
        const bool unicodeEscape =
            raw[i + 1] == u'u' && digits.size() == 4 && std::all_of(digits.begin(), digits.end(), isHexDigit);
        if (unicodeEscape) {
            const char16_t code = char16_t(digits.toUShort(nullptr, 16));
            decoded.text += QChar(code);
            i += 5;
        } else {
            decoded.text += raw[i + 1];
            ++i;
        }
    }
    decoded.origin.append(raw.size());
    return decoded;
}

// Whether the word at [start, end) is certainly a plain value such as "name": "token": it stands
// in quotes or bare after a ":" or "=", and a "," "}" "]" line break or the end follows.
bool isPlainValue(QStringView text, qsizetype start, qsizetype end) {
    qsizetype after = end;
    while (after < text.size() && !endsKeyName(text[after]))
        ++after;
    if (after < text.size() && isQuote(text[after]))
        after = skipBlanksInLine(text, after + 1);
    if (after < text.size() && !isLineBreak(text[after]) && !QStringView(u",}]").contains(text[after]))
        return false;
    qsizetype before = start;
    while (before > 0 && !endsKeyName(text[before - 1]))
        --before;
    if (before > 0 && isQuote(text[before - 1]))
        --before;
    while (before > 0 && text[before - 1].isSpace() && !isLineBreak(text[before - 1]))
        --before;
    return before > 0 && (text[before - 1] == u':' || text[before - 1] == u'=');
}

// For a word that ends at `end`: when a separator follows the rest of its key, the value to
// hide; when it is a plain value, an empty range; otherwise nothing (no certainty).
std::optional<TextRange> rangeAfterWord(QStringView text, qsizetype start, qsizetype end) {
    qsizetype i = end;
    while (i < text.size() && !endsKeyName(text[i]))
        ++i;
    if (i < text.size() && isQuote(text[i]))
        ++i;
    i = skipBlanks(text, i);
    if (i >= text.size())
        return TextRange{i, i, {}};
    if (text[i] == u':' || text[i] == u'=')
        return valueRange(text, skipBlanks(text, i + 1));
    if (isPlainValue(text, start, end))
        return TextRange{end, end, {}};
    return std::nullopt;
}

// Finds the places where one of the words begins, ignoring case, in order; each word's next
// place is kept, so the text is searched once per word.
class WordFinder {
public:
    explicit WordFinder(const QString& text) : m_text(text) {
        for (std::size_t w = 0; w < sensitiveWords.size(); ++w)
            m_next[w] = m_text.indexOf(sensitiveWords[w], 0, Qt::CaseInsensitive);
    }

    // The next place and the length of the word there; false when there is none.
    bool next(qsizetype& at, qsizetype& length) {
        std::size_t best = sensitiveWords.size();
        for (std::size_t w = 0; w < sensitiveWords.size(); ++w) {
            if (m_next[w] >= 0 && (best == sensitiveWords.size() || m_next[w] < m_next[best]))
                best = w;
        }
        if (best == sensitiveWords.size())
            return false;
        at = m_next[best];
        length = sensitiveWords[best].size();
        m_next[best] = m_text.indexOf(sensitiveWords[best], at + 1, Qt::CaseInsensitive);
        return true;
    }

private:
    const QString& m_text;
    std::array<qsizetype, 3> m_next{};
};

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

// Text that is not JSON: the quotes of a damaged file may pair up differently from what its
// writer meant, and keys may be quoted with any quote, escaped or bare. So every place where
// "password", "secret" or "token" appears (escapes read) is taken as a key when a ":" or "="
// follows the rest of its name, and its value is hidden whatever its quoting. A word that is
// neither such a key nor certainly a plain value makes the whole text unprintable.
QString NativeDashboardStore::redactSensitiveText(const QString& text) {
    const DecodedText decoded = decodedEscapes(text);
    WordFinder words(decoded.text);
    QList<TextRange> ranges;
    qsizetype at = 0;
    qsizetype length = 0;
    while (words.next(at, length)) {
        const qsizetype start = decoded.origin[at];
        const qsizetype end = decoded.origin[at + length];
        // A word inside a value already hidden needs nothing more.
        if (!ranges.isEmpty() && start >= ranges.last().start && start < ranges.last().end)
            continue;
        const std::optional<TextRange> range = rangeAfterWord(text, start, end);
        if (!range)
            return withheld;
        if (range->replacement.isEmpty())
            continue;
        if (!ranges.isEmpty() && range->start < ranges.last().end)
            ranges.last().end = std::max(ranges.last().end, range->end);
        else
            ranges.append(*range);
    }
    QString result;
    result.reserve(text.size());
    qsizetype done = 0;
    for (const TextRange& range : std::as_const(ranges)) {
        result += QStringView(text).mid(done, range.start - done);
        result += range.replacement;
        done = range.end;
    }
    result += QStringView(text).mid(done);
    return result;
}
