/*
 * Holds the display data for diagnostics: tones, check states, recovery actions and the nine
 * checks. Checks and actions are enum wrappers whose texts come from tables indexed by the enum
 * value, and raw values map back to cases by searching those tables. Each state maps to a tone,
 * and each tone maps to label, background and border colours. Each check supplies its own recovery
 * guide.
 */
#include "DiagnosticsModels.h"

#include "SchemeColor.h"

#include <array>

namespace {

struct CheckTexts {
    const char* rawValue;
    const char* title;
    const char* systemImage;
    const char* checkingDetail;
};

// The rows follow DiagnosticsCheckID's enum order, because the Case value is used as the row
// index. A new check needs a row at the same position, and the array size must match.
constexpr std::array<CheckTexts, 9> checkTexts{{
    {"backupEngine", "Backup Engine", "bolt.horizontal.circle", "Checking backup service."},
    {"projectServer", "Project Server Database", "server.rack", "Checking Project Server Database."},
    {"projectLibraries", "Project Libraries", "square.stack.3d.up", "Checking configured Project Libraries."},
    {"backupTools", "Backup Tools", "wrench.and.screwdriver", "Checking Backup Tools."},
    {"backupDestination", "Backup Destination", "externaldrive", "Checking Backup Destination."},
    {"folderAccess", "Folder Access", "lock.open", "Checking Folder Access."},
    {"scheduler", "Scheduler", "clock.arrow.circlepath", "Checking scheduler."},
    {"sharedConfiguration", "Shared Configuration", "doc.text", "Checking Shared Configuration."},
    {"versionInformation", "Version Information", "number.circle", "Checking version information."},
}};

struct ActionTexts {
    const char* rawValue;
    const char* title;
    const char* systemImage;
};

// The rows follow DiagnosticsRecoveryAction's enum order, and the 8 entries match its cases.
constexpr std::array<ActionTexts, 8> actionTexts{{
    {"runAgain", "Run Again", "arrow.clockwise"},
    {"openTechnicalDetails", "Technical Details", "info.circle"},
    {"addProjectLibrary", "Add Project Library", "plus"},
    {"runLibraryScanAgain", "Run Library Scan Again", "arrow.clockwise"},
    {"chooseBackupDestination", "Choose Backup Destination...", "folder"},
    {"chooseDifferentFolder", "Grant Folder Access...", "folder"},
    // Linux has no privacy pane for folder access: this opens the folder in the file manager.
    {"openSystemSettings", "Open Folder in Files", "folder"},
    {"openSettings", "Open Settings", "gearshape"},
}};


} // namespace

// Tones

QColor DiagnosticsTone::labelColor(bool darkScheme) const {
    // Only neutral depends on the scheme; success, attention and info use the same colour on both
    // sheets.
    switch (m_case) {
    case success:
        return QColor::fromRgbF(0.29f, 0.92f, 0.45f);
    case attention:
        return QColor::fromRgbF(1.0f, 0.62f, 0.15f);
    case info:
        return QColor::fromRgbF(0.20f, 0.56f, 1.0f);
    case neutral:
        return darkScheme ? QColor::fromRgbF(1, 1, 1, 0.68f) : QColor::fromRgbF(0, 0, 0, 0.56f);
    }
    // This is reached only for a value outside the enum, and it yields an invalid QColor.
    return {};
}

QColor DiagnosticsTone::backgroundColor(bool darkScheme) const {
    // The background and border are the label colour at opacities 0.12 and 0.3, so both follow the
    // scheme wherever the label does.
    return SchemeColor::withOpacity(labelColor(darkScheme), 0.12);
}

QColor DiagnosticsTone::borderColor(bool darkScheme) const {
    return SchemeColor::withOpacity(labelColor(darkScheme), 0.3);
}

// States

QString DiagnosticsCheckState::label() const {
    switch (m_case) {
    case queued:
        return QStringLiteral("Queued");
    case checking:
        return QStringLiteral("Checking...");
    case ready:
        return QStringLiteral("Ready");
    case needsAttention:
        return QStringLiteral("Needs Attention");
    }
    return {};
}

DiagnosticsTone DiagnosticsCheckState::tone() const {
    // Queued is neutral, checking is info, ready is success and needsAttention is attention. The
    // row uses this tone for its icon, tile and badge.
    switch (m_case) {
    case queued:
        return DiagnosticsTone::neutral;
    case checking:
        return DiagnosticsTone::info;
    case ready:
        return DiagnosticsTone::success;
    case needsAttention:
        return DiagnosticsTone::attention;
    }
    return DiagnosticsTone::neutral;
}

// Recovery actions

QList<DiagnosticsRecoveryAction> DiagnosticsRecoveryAction::allCases() {
    QList<DiagnosticsRecoveryAction> cases;
    // Cases are built from the table size, so they come out in enum order.
    for (int index = 0; index < int(actionTexts.size()); ++index)
        cases.append(Case(index));
    return cases;
}

std::optional<DiagnosticsRecoveryAction> DiagnosticsRecoveryAction::fromRawValue(const QString& rawValue) {
    // The match is a linear, exact and case-sensitive search. For example, "runAgain" gives
    // runAgain, while "RunAgain" or an empty string gives nullopt.
    for (int index = 0; index < int(actionTexts.size()); ++index) {
        if (rawValue == QLatin1String(actionTexts[index].rawValue))
            return DiagnosticsRecoveryAction(Case(index));
    }
    return std::nullopt;
}

QString DiagnosticsRecoveryAction::rawValue() const {
    // The enum value indexes the table directly; the same holds for title and systemImage.
    return QLatin1String(actionTexts[m_case].rawValue);
}

QString DiagnosticsRecoveryAction::title() const {
    return QLatin1String(actionTexts[m_case].title);
}

QString DiagnosticsRecoveryAction::systemImage() const {
    return QLatin1String(actionTexts[m_case].systemImage);
}

// Checks

QList<DiagnosticsCheckID> DiagnosticsCheckID::allCases() {
    QList<DiagnosticsCheckID> cases;
    for (int index = 0; index < int(checkTexts.size()); ++index)
        cases.append(Case(index));
    return cases;
}

std::optional<DiagnosticsCheckID> DiagnosticsCheckID::fromRawValue(const QString& rawValue) {
    for (int index = 0; index < int(checkTexts.size()); ++index) {
        if (rawValue == QLatin1String(checkTexts[index].rawValue))
            return DiagnosticsCheckID(Case(index));
    }
    return std::nullopt;
}

QString DiagnosticsCheckID::rawValue() const {
    return QLatin1String(checkTexts[m_case].rawValue);
}

QString DiagnosticsCheckID::title() const {
    return QLatin1String(checkTexts[m_case].title);
}

QString DiagnosticsCheckID::systemImage() const {
    return QLatin1String(checkTexts[m_case].systemImage);
}

QString DiagnosticsCheckID::initialDetail() const {
    // Unlike checkingDetail, this text is the same for every check.
    return QStringLiteral("Queued for check.");
}

QString DiagnosticsCheckID::checkingDetail() const {
    return QLatin1String(checkTexts[m_case].checkingDetail);
}

// The action order is the button order in the row, and every guide ends with openTechnicalDetails.
DiagnosticsRecoveryGuide DiagnosticsCheckID::recoveryGuide() const {
    using Action = DiagnosticsRecoveryAction;
    switch (m_case) {
    case backupEngine:
        return {QStringLiteral("The backup service is not reachable right now."),
                QStringLiteral("Run diagnostics again. If the service still does not start, open Technical "
                               "Details and share the report with support."),
                {Action::runAgain, Action::openTechnicalDetails}};
    case projectServer:
        return {
            QStringLiteral(
                "The Project Server Database is configured, but the app cannot reach it right now."),
            QStringLiteral("Make sure Halvik Studio Project Server is running and that the Project Server "
                           "database service is reachable."),
            {Action::runAgain, Action::openTechnicalDetails}};
    case projectLibraries:
        return {
            QStringLiteral("No Project Libraries are currently configured for backup."),
            QStringLiteral("Create or connect a Project Library in Halvik Studio Project Server, then add it "
                           "to KOLVANE Project Backup."),
            {Action::addProjectLibrary, Action::runLibraryScanAgain, Action::openTechnicalDetails}};
    case backupTools:
        return {
            QStringLiteral("The required Backup Tools could not all be found."),
            QStringLiteral("Install Halvik Studio Project Server or the required command line tools, then "
                           "run diagnostics again."),
            {Action::runAgain, Action::openTechnicalDetails}};
    case backupDestination:
        return {QStringLiteral("The selected Backup Destination does not exist or could not be confirmed."),
                QStringLiteral("Select a folder or volume with enough free space when adding or editing a "
                               "Project Library."),
                {Action::chooseBackupDestination, Action::openTechnicalDetails}};
    case folderAccess:
        return {
            QStringLiteral("The selected Backup Destination is not currently writable."),
            QStringLiteral("Choose a different folder or allow write access under Properties > Permissions "
                           "in Files. The folder should exist and be writable."),
            {Action::chooseDifferentFolder, Action::openSystemSettings, Action::openTechnicalDetails}};
    case scheduler:
        return {QStringLiteral("The scheduler cannot fully operate until the backup service is running and "
                               "Project Libraries are configured."),
                QStringLiteral("The app must be running for scheduled backups in v1.0. Open Settings or run "
                               "diagnostics again after adding a Project Library."),
                {Action::openSettings, Action::runAgain, Action::openTechnicalDetails}};
    case sharedConfiguration:
        return {QStringLiteral("The shared configuration could not be confirmed as readable."),
                QStringLiteral(
                    "Run diagnostics again. If the issue remains, open Technical Details and share the "
                    "report with support."),
                {Action::runAgain, Action::openTechnicalDetails}};
    case versionInformation:
        return {
            QStringLiteral("Version information could not be confirmed."),
            QStringLiteral("Run diagnostics again. If this remains visible, share the diagnostic report with "
                           "support."),
            {Action::runAgain, Action::openTechnicalDetails}};
    }
    // Outside the nine cases the guide is empty and has no buttons.
    return {};
}

// Items

DiagnosticsCheckItem DiagnosticsCheckItem::fresh(DiagnosticsCheckID id) {
    // A new item starts queued and shows the initial detail text.
    return {id, DiagnosticsCheckState::queued, id.initialDetail()};
}

QString DiagnosticsCheckItem::statusLabel() const {
    // A ready project server check replaces the generic "Ready" with its own text; every other
    // case uses the state's label.
    if (id == DiagnosticsCheckID::projectServer && state == DiagnosticsCheckState::ready)
        return QStringLiteral("Currently reachable.");
    return state.label();
}
