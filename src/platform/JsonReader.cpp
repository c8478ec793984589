#include "JsonReader.h"

namespace {

// The offset of the first bracket that opens a level beyond `limit`, or -1. Brackets within
// strings do not count; in text that is no JSON the answer only has to be some answer, as the
// parser refuses such text anyway.
qsizetype offsetBeyond(const QByteArray& bytes, int limit) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return -1;
}

} // namespace

QJsonDocument JsonReader::parse(const QByteArray& bytes, QJsonParseError* error) {
    if (const qsizetype offset = offsetBeyond(bytes, nestingLimit); offset >= 0) {
        if (error) {
            error->error = QJsonParseError::DeepNesting;
            error->offset = int(offset);
        }
        return {};
    }
    return QJsonDocument::fromJson(bytes, error);
}
