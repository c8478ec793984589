/*
 * Creates a banner with a fresh random UUID, so messages with equal text remain distinct.
 */
#include "NativeDashboardActionMessage.h"

NativeDashboardActionMessage::NativeDashboardActionMessage(const QString& text, NativeDashboardTone tone,
                                                           const std::optional<QString>& technicalDetails)
    : id(QUuid::createUuid()), text(text), tone(tone), technicalDetails(technicalDetails) {}
