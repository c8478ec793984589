#pragma once

#include "SetupCheck.h"
#include "SetupScanStep.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The outcome of one scan step as the wizard uses it.
struct SetupOperationalDetectionResult {
    SetupCheck::Status status = SetupCheck::Status::failed; // ok or failed
    QString displayDetail;
    QString recoveryDetail;
    std::optional<QString> summaryValue;
};

// The outcome of the save after a clean scan.
struct SetupRuntimeSettingsSaveResult {
    bool didSave = false;
    QString recoveryDetail;
    // The number of libraries configured after the save, when the answer gives it.
    std::optional<QString> protectedLibraryCount;
};

// Reaches setup detection only by class and method name through the class registry, so the
// wizard does not link the detection library. Every call blocks for as long as the detection
// runs (seconds): call it on a worker thread. A missing class or an unusable answer gives a
// failed result with fixed texts, never an error.
namespace SetupDetectionBridge {

struct RawCheck {
    QString status;
    std::optional<QString> displayDetail;
    std::optional<QString> recoveryDetail;
    std::optional<QString> summaryValue;
};

// The first registered class name of the bridge, or none.
std::optional<QString> makeBridge();
QString bridgeCheckName(SetupScanStep step);
RawCheck runOperationalRawCheck(const QString& name);
SetupOperationalDetectionResult runOperationalCheck(SetupScanStep step);
SetupRuntimeSettingsSaveResult saveRuntimeSettingsAfterSuccessfulScan();
bool boolValue(const QVariant& value);

} // namespace SetupDetectionBridge
