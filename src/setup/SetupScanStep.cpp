/*
 * Holds the fixed texts of every scan step in one table, reached by the step's enum value. Each
 * accessor looks up its row and converts the chosen field from UTF-8, except the waiting detail,
 * which is the same for every step.
 */
#include "SetupScanStep.h"

#include <array>

namespace {

// One row of per-step texts; the status texts are the short phrases, and the details are the
// longer sentences.
struct StepTexts {
    const char* title;
    const char* systemImage;
    const char* checkingDetail;
    const char* successDetail;
    const char* failureDetail;
    const char* successStatusText;
    const char* failureStatusText;
};

// Indexed by the enumeration's value.
constexpr std::array<StepTexts, 5> texts{{
    {"Project Server", "externaldrive.connected.to.line.below", "Checking Project Server access.",
     "Project Server is ready.", "No Project Server was found.", "Project Server ready.",
     "Project Server needs attention."},
    {"Project Libraries", "square.stack.3d.up.fill", "Looking for available project libraries.",
     "Project libraries are available.", "No project libraries were found.", "Project Libraries found.",
     "Project Libraries need attention."},
    {"Backup Tools", "wrench.and.screwdriver.fill", "Checking backup tool readiness.",
     "Backup tools are ready.", "Backup tools need attention.", "Backup Tools ready.",
     "Backup Tools need attention."},
    {"Backup Location", "folder.fill", "Looking for a safe default backup location.",
     "Backup location is ready.", "Backup location could not be confirmed.", "Backup Location ready.",
     "Backup Location needs attention."},
    {"Folder Access", "lock.open.fill", "Verifying folder permissions.", "Folder access is ready.",
     "Folder access could not be verified.", "Everything looks good.", "Folder Access needs attention."},
}};

// The table rows must stay in enum order. The at() call throws std::out_of_range for a value
// outside the five entries rather than reading past the end.
const StepTexts& of(SetupScanStep step) {
    return texts.at(static_cast<std::size_t>(step));
}

} // namespace

namespace SetupScanSteps {

// A static list built once on first call and returned by reference, in the enum's scan order.
const QList<SetupScanStep>& allCases() {
    static const QList<SetupScanStep> steps{SetupScanStep::projectServer, SetupScanStep::projectLibraries,
                                            SetupScanStep::backupTools, SetupScanStep::backupLocation,
                                            SetupScanStep::folderAccess};
    return steps;
}

QString title(SetupScanStep step) {
    return QString::fromUtf8(of(step).title);
}

QString systemImage(SetupScanStep step) {
    return QString::fromUtf8(of(step).systemImage);
}

// The step is ignored; every queued step shows the same text.
QString waitingDetail(SetupScanStep) {
    return QStringLiteral("Queued for scan.");
}

QString checkingDetail(SetupScanStep step) {
    return QString::fromUtf8(of(step).checkingDetail);
}

QString successDetail(SetupScanStep step) {
    return QString::fromUtf8(of(step).successDetail);
}

QString failureDetail(SetupScanStep step) {
    return QString::fromUtf8(of(step).failureDetail);
}

QString successStatusText(SetupScanStep step) {
    return QString::fromUtf8(of(step).successStatusText);
}

QString failureStatusText(SetupScanStep step) {
    return QString::fromUtf8(of(step).failureStatusText);
}

} // namespace SetupScanSteps
