#pragma once

#include "BackgroundWork.h"

#include <QCoroTask>
#include <QObject>
#include <functional>

// The step from the setup wizard to the dashboard: the transition screen stays while the
// dashboard is prepared behind it, at least a minimum time, and a newer transition takes over
// from an older one.
class BrandTransition : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY activeChanged)
public:
    using Preparation = std::function<QCoro::Task<>()>;

    explicit BrandTransition(QObject* parent = nullptr);

    bool isActive() const { return m_isActive; }
    // Shows the transition at once and starts the preparation beside the minimum time.
    void begin(Preparation prepareDashboard);

    void setMinimumDurationMilliseconds(int ms) { m_minimumDurationMs = ms; }
    int minimumDurationMilliseconds() const { return m_minimumDurationMs; }

signals:
    void activeChanged(bool isActive);

private:
    QCoro::Task<> run(quint64 token, Preparation prepareDashboard);
    void setActive(bool active);

    bool m_isActive = false;
    int m_minimumDurationMs = 600;
    WorkGeneration m_generation;
};
