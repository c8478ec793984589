#pragma once

#include <QString>

class QFile;

// Opening files that must be plain files, such as the shared configuration, without ever
// blocking: a FIFO, device or socket in their place is refused instead of waited on.
class RegularFile {
public:
    // Opens `file` (its file name) read-only. False, with `error` set to the reason, when it
    // could not be opened or is not a regular file; a folder gets Qt's own wording.
    static bool openForReading(QFile& file, QString* error);
    static QString notRegularText();
};
