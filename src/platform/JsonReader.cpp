#include "JsonReader.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNumberPart(char c) {
    return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether bytes[begin, end) is a number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    qsizetype i = begin;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < end && isDigit(bytes[i]))
            ++i;
        return i > start;
    };
    if (i < end && bytes[i] == '-')
        ++i;
    if (i < end && bytes[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < end && bytes[i] == '.' && (++i, !digits()))
        return false;
    if (i < end && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        if (i < end && (bytes[i] == '+' || bytes[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == end;
}

// Length of the escape sequence at bytes[at] (a backslash) when JSON allows it, else 0.
qsizetype escapeLength(const QByteArray& bytes, qsizetype at) {
    if (at + 1 >= bytes.size())
        return 0;
    switch (bytes[at + 1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return 2;
    case 'u':
        break;
    default:
        return 0;
    }
    if (at + 6 > bytes.size())
        return 0;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isHexDigit(bytes[i]))
            return 0;
    return 6;
}

// What Qt's parser lets through but JSON, and the engine's parser, refuse: more nesting than
// the bound, escapes other than JSON's, and numbers such as "1." or ".5". Brackets and numbers
// within strings do not count. In text that is no JSON for other reasons the first finding
// only has to be some finding, as the parser refuses such text anyway.
QJsonParseError firstRefusal(const QByteArray& bytes, int limit) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '"') {
                inString = false;
            } else if (c == '\\') {
                const qsizetype length = escapeLength(bytes, i);
                if (!length)
                    return {int(i), QJsonParseError::IllegalEscapeSequence};
                i += length - 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return {int(i), QJsonParseError::DeepNesting};
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || c == '.' || isDigit(c)) {
            qsizetype end = i;
            while (end < bytes.size() && isNumberPart(bytes[end]))
                ++end;
            if (!isJsonNumber(bytes, i, end))
                return {int(i), QJsonParseError::IllegalNumber};
            i = end - 1;
        }
    }
    return {-1, QJsonParseError::NoError};
}

} // namespace

QJsonDocument JsonReader::parse(const QByteArray& bytes, QJsonParseError* error) {
    if (const QJsonParseError refusal = firstRefusal(bytes, nestingLimit);
        refusal.error != QJsonParseError::NoError) {
        if (error)
            *error = refusal;
        return {};
    }
    return QJsonDocument::fromJson(bytes, error);
}
