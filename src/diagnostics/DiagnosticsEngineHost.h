#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class PythonService;

// What a diagnostics run needs of the engine host; tests stand in for it.
class DiagnosticsEngineHost {
public:
    // The engine's URL, or the description of the error when it did not answer.
    struct Answer {
        std::optional<QUrl> url;
        QString errorDescription;
    };

    virtual ~DiagnosticsEngineHost() = default;
    virtual QCoro::Task<Answer> ensureEngineRunning(double timeoutSeconds) = 0;
    virtual QUrl webURL() const = 0;
    virtual QString stateLabel() const = 0;
    // Empty when the host names no cause.
    virtual QString lastTechnicalError() const = 0;

    // The real host; a host that has gone away counts as not answering.
    static std::shared_ptr<DiagnosticsEngineHost> of(PythonService* service);
};
