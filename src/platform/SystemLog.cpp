/*
 * Sends log lines to one process-wide, replaceable sink, or to syslog and standard error when none
 * is set; a mutex guards the sink, and SystemLogCapture installs one that appends into shared
 * state while the capture lives.
 */
#include "SystemLog.h"

#include <QMutex>
#include <cstdio>
#include <memory>
#include <syslog.h>

namespace {

QMutex& sinkMutex() {
    static QMutex mutex;
    return mutex;
}

SystemLog::Sink& currentSink() {
    static SystemLog::Sink sink;
    return sink;
}

} // namespace

void SystemLog::write(const QString& text) {
    {
        // The sink runs with the mutex held, so a sink must not call write or setSink itself; the
        // syslog path runs only after the lock is released.
        QMutexLocker lock(&sinkMutex());
        if (currentSink()) {
            currentSink()(text);
            return;
        }
    }
    const QByteArray bytes = text.toUtf8();
    ::syslog(LOG_INFO, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void SystemLog::setSink(Sink sink) {
    QMutexLocker lock(&sinkMutex());
    currentSink() = std::move(sink);
}

struct SystemLogCapture::State {
    mutable QMutex mutex;
    QStringList lines;
};

SystemLogCapture::SystemLogCapture() : m_state(std::make_shared<State>()) {
    // The sink keeps only a weak reference, so a line arriving after the capture is gone is
    // dropped instead of touching freed state.
    std::weak_ptr<State> weak = m_state;
    SystemLog::setSink([weak](const QString& line) {
        if (auto state = weak.lock()) {
            QMutexLocker lock(&state->mutex);
            state->lines.append(line);
        }
    });
}

SystemLogCapture::~SystemLogCapture() {
    SystemLog::setSink({});
}

QStringList SystemLogCapture::lines() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->lines;
}

int SystemLogCapture::count(const QString& prefix) const {
    int total = 0;
    for (const QString& line : lines())
        total += line.startsWith(prefix) ? 1 : 0;
    return total;
}
