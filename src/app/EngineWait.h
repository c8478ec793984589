#pragma once

#include "PythonService.h"

#include <QCoroTask>
#include <QPointer>

// Makes sure the engine runs and ignores the outcome: the callers only start the engine and
// leave what follows to the state the host publishes.
inline QCoro::Task<> ensureEngineRunningIgnoringOutcome(QPointer<PythonService> service,
                                                        double timeoutSeconds) {
    if (!service)
        co_return;
    try {
        co_await service->ensureEngineRunning(timeoutSeconds);
    } catch (const PythonService::StartupError&) {
    }
}
