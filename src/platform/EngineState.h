#pragma once

#include <QMetaType>
#include <QString>

// The backup engine's state as the engine host publishes it and the store and views read it.
// It lives in the platform layer so that the store can take it without depending on the host.
class EngineState {
public:
    enum class Kind { failed, stopped, starting, running };

    EngineState() = default;
    static EngineState failed(const QString& message) { return EngineState(Kind::failed, message); }
    static EngineState stopped() { return EngineState(Kind::stopped); }
    static EngineState starting() { return EngineState(Kind::starting); }
    static EngineState running() { return EngineState(Kind::running); }

    Kind kind() const { return m_kind; }
    // The user message of a failed state; empty otherwise.
    QString message() const { return m_message; }
    bool isRunning() const { return m_kind == Kind::running; }
    bool isFailed() const { return m_kind == Kind::failed; }
    QString label() const {
        switch (m_kind) {
        case Kind::failed:
            return QStringLiteral("Engine Error");
        case Kind::stopped:
            return QStringLiteral("Engine Stopped");
        case Kind::starting:
            return QStringLiteral("Engine Starting");
        case Kind::running:
            return QStringLiteral("Engine Running");
        }
        return {};
    }

    friend bool operator==(const EngineState&, const EngineState&) = default;

private:
    explicit EngineState(Kind kind, const QString& message = {}) : m_kind(kind), m_message(message) {}
    Kind m_kind = Kind::stopped;
    QString m_message;
};

Q_DECLARE_METATYPE(EngineState)
