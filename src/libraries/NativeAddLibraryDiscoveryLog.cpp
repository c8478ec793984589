/*
 * Appends discovery events to a log file. The path is the one given at construction, or the shared
 * default when that is empty. The time comes from the injected clock, or the UTC system time when
 * there is none. Each line is escaped before `EventLog` writes it.
 */
#include "NativeAddLibraryDiscoveryLog.h"

#include "EventLog.h"
#include "SharedPaths.h"

namespace {

bool isControl(char16_t c) {
    // C0 controls, DEL with the C1 range, and the Unicode line and paragraph separators.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

QString escape(char16_t c) {
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\u{%1}").arg(int(c), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

NativeAddLibraryDiscoveryLog::NativeAddLibraryDiscoveryLog()
    : NativeAddLibraryDiscoveryLog(QString(), Clock()) {}

NativeAddLibraryDiscoveryLog::NativeAddLibraryDiscoveryLog(QString path, Clock clock)
    : m_path(std::move(path)), m_clock(std::move(clock)) {}

QString NativeAddLibraryDiscoveryLog::defaultPath() {
    return SharedPaths::logsFolder() + QStringLiteral("/add-library-discovery.log");
}

QString NativeAddLibraryDiscoveryLog::escaped(const QString& line) {
    QString result;
    result.reserve(line.size());
    for (const QChar character : line) {
        if (isControl(character.unicode()))
            result += escape(character.unicode());
        else
            result += character;
    }
    return result;
}

void NativeAddLibraryDiscoveryLog::append(const QString& line) const {
    // Resolved at each entry: the shared tools folder follows the environment.
    const QString filePath = m_path.isEmpty() ? defaultPath() : m_path;
    // An empty `Clock` falls back to the system time, which the default constructor relies on.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    EventLog::appendTo(filePath, escaped(line), now);
}
