#pragma once

#include "SetupScanStep.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One row of the first-run scan. Rows are replaced whole when they change; the id stays.
struct SetupCheck {
    enum class Status { waiting, checking, ok, failed };

    QUuid id;
    SetupScanStep step = SetupScanStep::projectServer;
    Status status = Status::waiting;
    QString detail;

    // Badge text: "Queued", "Checking", "Ready", "Needs Attention".
    static QString label(Status status);
    // Badge colour: gray, amber, green, red.
    static QColor color(Status status);

    friend bool operator==(const SetupCheck&, const SetupCheck&) = default;
};

Q_DECLARE_METATYPE(SetupCheck)
Q_DECLARE_METATYPE(SetupCheck::Status)
