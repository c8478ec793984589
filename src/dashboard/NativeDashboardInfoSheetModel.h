#pragma once

#include <QString>

// The content of one information sheet that points the user to the Legacy Dashboard.
struct NativeDashboardInfoSheetModel {
    QString id;
    QString title;
    QString message;
    QString systemImage;

    // The sheet behind the action bar's Email Alert button.
    static NativeDashboardInfoSheetModel emailAlerts() {
        return {QStringLiteral("email-alerts"), QStringLiteral("Email Alert"),
                QStringLiteral("Email alerts are available in the Legacy Dashboard for now."),
                QStringLiteral("envelope")};
    }
};
