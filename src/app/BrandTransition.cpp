#include "BrandTransition.h"

#include "BrandTransitionDebugLog.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace {

// The minimum time is a promise to the eye: a coarse timer may end it early.
QCoro::Task<> sleepAtLeast(int ms) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(ms);
    co_await &timer;
}

} // namespace

BrandTransition::BrandTransition(QObject* parent) : QObject(parent) {}

void BrandTransition::begin(Preparation prepareDashboard) {
    const quint64 token = m_generation.begin();
    // Logged before the screen is built, which logs its own first line.
    BrandTransitionDebugLog::log(QStringLiteral("UI state set to brandTransition"));
    setActive(true);
    run(token, std::move(prepareDashboard));
}

QCoro::Task<> BrandTransition::run(quint64 token, Preparation prepareDashboard) {
    QPointer<BrandTransition> self(this);
    const int minimumMs = m_minimumDurationMs;
    // Let the screen switch and other waiting work run first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // The minimum time runs beside the preparation, not after it.
    QCoro::Task<> preparation = prepareDashboard();
    co_await sleepAtLeast(minimumMs);
    co_await std::move(preparation);
    if (!self || !self->m_generation.isCurrent(token))
        co_return;
    self->setActive(false);
    BrandTransitionDebugLog::log(QStringLiteral("dashboard state shown"));
}

void BrandTransition::setActive(bool active) {
    if (m_isActive == active)
        return;
    m_isActive = active;
    emit activeChanged(active);
}
