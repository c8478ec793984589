/*
 * Shared string constants let the senders and receivers of a notification, and the readers and
 * writers of a default, agree on one spelling.
 */
#pragma once

#include <QString>

// Names that several subsystems share: in-process notifications and user-default keys.
namespace NotificationName {
inline const QString openLegacyDashboard = QStringLiteral("openLegacyDashboard");
inline const QString runSystemDiagnostics = QStringLiteral("runSystemDiagnostics");
inline const QString reloadMainWebView = QStringLiteral("reloadMainWebView");
inline const QString setupDeveloperModeDidChange = QStringLiteral("setupDeveloperModeDidChange");
inline const QString openNativeAddProjectLibrary = QStringLiteral("openNativeAddProjectLibrary");
inline const QString openNativeAddProjectLibraryAndScan =
    QStringLiteral("openNativeAddProjectLibraryAndScan");
} // namespace NotificationName

namespace DefaultsKey {
inline const QString setupComplete = QStringLiteral("setupComplete");
// SetupDeveloperMode also uses this key as the environment variable name and the launch argument
// name.
inline const QString developerMode = QStringLiteral("KOLVANE_BACKUP_DEVELOPER_MODE");
inline const QString showBrowserFallback = QStringLiteral("KOLVANE_BACKUP_SHOW_BROWSER_FALLBACK");
} // namespace DefaultsKey

namespace ApplicationActionName {
// Opens the Settings window.
inline const QString showPreferencesWindow = QStringLiteral("showPreferencesWindow:");
} // namespace ApplicationActionName
