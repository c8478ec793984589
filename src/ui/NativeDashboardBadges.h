#pragma once

#include "KitBadge.h"
#include "KitTone.h"

// The blue capsule in the dashboard header that shows the application's version display.
class NativeDashboardVersionBadge : public KitBadge {
    Q_OBJECT

public:
    explicit NativeDashboardVersionBadge(const QString& title, QWidget* parent = nullptr);
    static Look badgeLook();
};

// A small label in its tone's colours (engine state, library status and automation). Only the
// neutral tone follows the scheme.
class NativeDashboardStatusBadge : public KitBadge {
    Q_OBJECT

public:
    NativeDashboardStatusBadge(const QString& title, KitTone tone, QWidget* parent = nullptr);
    void setTone(KitTone tone);
    KitTone tone() const { return m_tone; }
    static Look badgeLook(KitTone tone);

private:
    KitTone m_tone;
};
