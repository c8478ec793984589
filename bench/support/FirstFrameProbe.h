#pragma once

// Tells the process that started this one when a watched widget's first frame is out: prints
// "frame rss=<kB> cpu=<ms> webengine=<yes|no>" once it has been painted (cpu: the processor
// time of all its threads so far), then ends the event loop. Uses
// Qt Widgets only, so that the empty-window baseline links nothing more.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace FirstFrameProbe {

inline qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

inline double processorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

class Watch : public QObject {
public:
    explicit Watch(QWidget* watched) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued behind this paint, so the frame has reached the window.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                std::printf("frame rss=%lld cpu=%.2f webengine=%s\n", residentKilobytes(), processorMilliseconds(),
                            webEngineMapped() ? "yes" : "no");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace FirstFrameProbe
