/*
 * Adapts PythonService to the DiagnosticsEngineHost interface used by diagnostics runs. Because it
 * holds the service through a QPointer, a deleted service produces fallback answers instead of
 * calls.
 */
#include "DiagnosticsEngineHost.h"

#include "PythonService.h"

namespace {

class PythonServiceEngineHost : public DiagnosticsEngineHost {
public:
    explicit PythonServiceEngineHost(PythonService* service) : m_service(service) {}

    QCoro::Task<Answer> ensureEngineRunning(double timeoutSeconds) override {
        QPointer<PythonService> service = m_service;
        // With no service, the answer carries no URL and uses PythonService's user message as the
        // error.
        if (!service)
            co_return Answer{std::nullopt, PythonService::userMessage()};
        try {
            const QUrl url = co_await service->ensureEngineRunning(timeoutSeconds);
            co_return Answer{url, QString()};
        } catch (const PythonService::StartupError& error) {
            co_return Answer{std::nullopt, error.errorDescription()};
        } catch (const std::exception& error) {
            co_return Answer{std::nullopt, QString::fromUtf8(error.what())};
        }
    }
    QUrl webURL() const override { return m_service ? m_service->webURL() : QUrl(); }
    QString stateLabel() const override {
        // A vanished service reports the stopped state's label, an empty URL and an empty
        // technical error.
        return m_service ? m_service->state().label() : PythonService::State::stopped().label();
    }
    QString lastTechnicalError() const override {
        return m_service ? m_service->lastTechnicalError() : QString();
    }

private:
    QPointer<PythonService> m_service;
};

} // namespace

std::shared_ptr<DiagnosticsEngineHost> DiagnosticsEngineHost::of(PythonService* service) {
    return std::make_shared<PythonServiceEngineHost>(service);
}
