#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// The one reader of JSON that this program did not write itself (the shared configuration and
// its copies above all). Qt's parser, held to the rule the backup engine's reader applies too,
// so both give the same verdict on the same bytes:
// - JSON's own grammar for numbers and escapes, which Qt alone would relax ("1.", ".5", "\x");
// - at most nestingLimit levels of arrays and objects (Qt would read 1024; the engine's parser
//   gives out at a depth that depends on its stack);
// - as Qt reads them: control characters inside strings, a leading byte-order mark, and no
//   number beyond what a double holds, nor one so small that it would read as zero.
class JsonReader {
public:
    // The deepest nesting of arrays and objects read, the root counting as one level; the
    // engine's reader has the same bound.
    static constexpr int nestingLimit = 512;

    // As QJsonDocument::fromJson; a document nested deeper than nestingLimit fails with
    // QJsonParseError::DeepNesting at the bracket that goes beyond it, a number or escape that
    // JSON does not allow with IllegalNumber or IllegalEscapeSequence.
    static QJsonDocument parse(const QByteArray& bytes, QJsonParseError* error = nullptr);
};
