#pragma once

#include <QString>
#include <optional>

// A timing log of the hand-over from the setup wizard to the dashboard, written only in
// developer mode: each line gives the milliseconds since the clock started.
class BrandTransitionDebugLog {
public:
    static QString logPath(); // "/tmp/kolvane_brand_transition_debug.log" unless tests moved it
    static void setLogPathForTesting(const QString& path);

    static void log(const QString& message);
    // Restarts the clock and empties the file, then logs the message.
    static void resetAndLog(const QString& message);

private:
    // Appends to the file, creating it owner-only and rotating it at the log size limit; never
    // follows a link planted at the path.
    static void append(const QByteArray& bytes, bool truncate);
    static std::optional<quint64> startNanoseconds;
};
