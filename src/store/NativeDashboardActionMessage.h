#pragma once

#include "NativeDashboardTone.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One dashboard banner. Every message made gets a new id, so two messages with the same text
// are still different banners.
struct NativeDashboardActionMessage {
    NativeDashboardActionMessage(const QString& text, NativeDashboardTone tone,
                                 const std::optional<QString>& technicalDetails = std::nullopt);

    QUuid id;
    QString text;
    NativeDashboardTone tone;
    std::optional<QString> technicalDetails;
};

Q_DECLARE_METATYPE(NativeDashboardActionMessage)
