#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Plain-text lines to the system log (syslog) and standard error. The text is always passed
// as data, never as a format.
class SystemLog {
public:
    static void write(const QString& text);

    // Tests capture lines with a sink; while one is set, nothing goes to syslog.
    using Sink = std::function<void(const QString&)>;
    static void setSink(Sink sink);
};

// Collects system log lines for the life of the object (tests).
class SystemLogCapture {
public:
    SystemLogCapture();
    ~SystemLogCapture();
    QStringList lines() const;
    int count(const QString& prefix) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
