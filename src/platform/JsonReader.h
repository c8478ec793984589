#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// The one reader of JSON that this program did not write itself (the shared configuration and
// its copies above all). Qt's parser, bounded to the nesting that the backup engine accepts too,
// so both give the same verdict on the same bytes: Qt would read up to 1024 levels, while the
// engine's parser gives out at a depth that depends on its stack.
class JsonReader {
public:
    // The deepest nesting of arrays and objects read, the root counting as one level; the
    // engine's reader has the same bound.
    static constexpr int nestingLimit = 512;

    // As QJsonDocument::fromJson; a document nested deeper than nestingLimit fails with
    // QJsonParseError::DeepNesting at the bracket that goes beyond it.
    static QJsonDocument parse(const QByteArray& bytes, QJsonParseError* error = nullptr);
};
