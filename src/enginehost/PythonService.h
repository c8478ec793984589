#pragma once

#include "EngineState.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

// The single owner of the backup engine process: launches it on first need, judges it alive
// only by HTTP answers on its address, publishes its state and stops it when the application
// ends. Everything here belongs to the main thread.
class PythonService : public QObject {
    Q_OBJECT
    Q_PROPERTY(EngineState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastTechnicalError READ lastTechnicalError NOTIFY lastTechnicalErrorChanged)
    Q_PROPERTY(QString lastConsoleLine READ lastConsoleLine NOTIFY lastConsoleLineChanged)
    Q_PROPERTY(QUrl webURL READ webURL CONSTANT)

public:
    using State = EngineState;

    // Why the engine could not be brought up. Only `startupFailed` ever leaves the host.
    class StartupError : public std::exception {
    public:
        enum class Kind { pythonRuntimeMissing, startupFailed };

        static StartupError pythonRuntimeMissing(const QString& technicalText);
        static StartupError startupFailed();

        Kind kind() const { return m_kind; }
        QString errorDescription() const { return m_description; }
        QString recoverySuggestion() const { return userMessage(); }
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        StartupError(Kind kind, const QString& description);
        Kind m_kind;
        QString m_description;
        QByteArray m_what;
    };

    // The one message every failure shows to the user.
    static QString userMessage();

    static PythonService& shared();
    // The engine's resources folder and port; `shared()` uses the application's and 8766.
    PythonService(const QString& resourcesFolder, int port, QObject* parent = nullptr);
    ~PythonService() override;

    State state() const { return m_state; }
    // A null text means none.
    QString lastError() const { return m_lastError; }
    QString lastTechnicalError() const { return m_lastTechnicalError; }
    QString lastConsoleLine() const { return m_lastConsoleLine; }
    QUrl webURL() const;
    bool isBrowserFallbackEnabled() const;

    // Makes sure the engine answers and returns its URL; throws StartupError (startupFailed)
    // when it does not answer within the limit.
    QCoro::Task<QUrl> ensureEngineRunning(double timeoutSeconds);
    // Asks the engine to terminate without waiting for it.
    void stop();
    void openWebGUI();

    // How long a launch waits for the engine on its own (10 s); tests shorten it.
    void setLaunchWaitSeconds(double seconds) { m_launchWaitSeconds = seconds; }

signals:
    void stateChanged(const EngineState& state);
    void lastErrorChanged(const QString& lastError);
    void lastTechnicalErrorChanged(const QString& lastTechnicalError);
    void lastConsoleLineChanged(const QString& lastConsoleLine);

private:
    struct Runtime {
        QString python;
        std::optional<QString> home;
    };

    void start();
    QCoro::Task<bool> waitUntilReachable(double timeoutSeconds);
    QCoro::Task<bool> isWebGUIReachable();
    std::optional<QString> findBackupEnginePath() const;
    std::optional<QString> bundledPythonPath() const;
    std::optional<QString> bundledPythonHomePath() const;
    Runtime runtime() const;
    QProcessEnvironment engineEnvironment(const Runtime& runtime) const;
    QProcess* makeProcess(const Runtime& runtime, const QString& script);
    void readOutput(QProcess* process);
    void processExited(QProcess* process, int status);
    void processFailedToStart(QProcess* process);
    void failLaunch(const QString& technicalText);
    void publishFailure(const QString& technicalText);

    void setState(const State& state);
    void setLastError(const QString& text);
    void setLastTechnicalError(const QString& text);
    void setLastConsoleLine(const QString& text);

    State m_state = State::stopped();
    QString m_lastError;
    QString m_lastTechnicalError;
    QString m_lastConsoleLine;
    QPointer<QProcess> m_process;
    const QString m_resourcesFolder;
    const int m_port;
    double m_launchWaitSeconds = 10.0;
};
