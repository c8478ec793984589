#pragma once

#include "EngineState.h"
#include "NativeDashboardTone.h"
#include "NativeProjectLibrary.h"

#include <QList>
#include <QString>

// What the dashboard's header badge and summary cards show, derived from the engine state and
// the store's libraries on every read.
namespace NativeDashboardSummary {

struct Badge {
    QString title;
    NativeDashboardTone tone;
    friend bool operator==(const Badge&, const Badge&) = default;
};

struct Health {
    QString title;
    QString detail;
    NativeDashboardTone tone;
    friend bool operator==(const Health&, const Health&) = default;
};

struct Card {
    QString title;
    QString value;
    QString detail;
    NativeDashboardTone tone;
    QString systemImage;
};

// The engine badge; its texts differ from the engine state's own label.
Badge engineStatus(const EngineState& state);
// The last backup of the first library in list order that has one; "Not yet" otherwise.
QString lastBackupSummary(const QList<NativeProjectLibrary>& libraries);
// The next backup of the first library with automation on; "Not Scheduled" otherwise.
QString nextBackupSummary(const QList<NativeProjectLibrary>& libraries);
Health systemHealth(const EngineState& state, const QList<NativeProjectLibrary>& libraries);
// The four summary cards in their order.
QList<Card> cards(const EngineState& state, const QList<NativeProjectLibrary>& libraries,
                  const QString& configurationMessage);

} // namespace NativeDashboardSummary
