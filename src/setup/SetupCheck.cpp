/*
 * Maps a scan row's status to its badge text and colour; failed, and any value outside the four
 * named statuses, falls through to "Needs Attention" in red.
 */
#include "SetupCheck.h"

#include "SetupSystemColors.h"

QString SetupCheck::label(Status status) {
    switch (status) {
    case Status::waiting:
        return QStringLiteral("Queued");
    case Status::checking:
        return QStringLiteral("Checking");
    case Status::ok:
        return QStringLiteral("Ready");
    case Status::failed:
        break;
    }
    return QStringLiteral("Needs Attention");
}

QColor SetupCheck::color(Status status) {
    switch (status) {
    case Status::waiting:
        return SetupSystemColors::gray();
    case Status::checking:
        // Amber is a fixed sRGB value rather than one of SetupSystemColors.
        return QColor::fromRgbF(0.96f, 0.62f, 0.12f);
    case Status::ok:
        return SetupSystemColors::green();
    case Status::failed:
        break;
    }
    return SetupSystemColors::red();
}
