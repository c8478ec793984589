/*
 * Runs the first-run scan's checks and the settings save by calling methods on a bridge class
 * found by name in ClassRegistry, and turns its map answers into typed results. Each call looks
 * the class up afresh through makeBridge. A missing class, a failed call or an empty map counts as
 * no answer, which gives a failed check or an unsaved result with a recovery text. Text fields are
 * taken only when the map holds a string, and boolValue reads flags leniently.
 */
#include "SetupDetectionBridge.h"

#include "ClassRegistry.h"

#include <QStringList>

namespace {

const QString defaultSaveRecovery =
    QStringLiteral("Setup settings could not be saved. Run the scan again or use Advanced Setup.");

SetupDetectionBridge::RawCheck fallbackCheck() {
    return {QStringLiteral("failed"), QStringLiteral("Setup check could not be completed."),
            QStringLiteral("Setup detection is unavailable. Run the scan again or use Advanced Setup."),
            std::nullopt};
}

std::optional<QString> textValue(const QVariantMap& answer, const QString& key) {
    const QVariant value = answer.value(key);
    // Only a QString counts: a number under the key, or a missing key, gives none, so a numeric
    // protectedLibraryCount would be dropped.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Sends `method` to a new bridge object; none when there is no bridge or no usable answer.
std::optional<QVariantMap> send(const QByteArray& method, const QVariantList& arguments = {}) {
    const std::optional<QString> className = SetupDetectionBridge::makeBridge();
    if (!className)
        return std::nullopt;
    std::optional<QVariantMap> answer = ClassRegistry::callReturningMap(*className, method, arguments);
    // An empty map is treated like no answer, so it gives the fallbacks rather than a result with
    // every field missing.
    if (!answer || answer->isEmpty())
        return std::nullopt;
    return answer;
}

} // namespace

namespace SetupDetectionBridge {

std::optional<QString> makeBridge() {
    // The bare name is the one registered; the module-qualified names are tried as well.
    static const QStringList names{QStringLiteral("SetupDetectionObjCBridge"),
                                   QStringLiteral("KOLVANEProjectBackup.SetupDetectionObjCBridge"),
                                   QStringLiteral("KOLVANE Project Backup.SetupDetectionObjCBridge")};
    // Names are tried in order and the first registered one wins.
    for (const QString& name : names) {
        if (ClassRegistry::find(name))
            return name;
    }
    return std::nullopt;
}

QString bridgeCheckName(SetupScanStep step) {
    return SetupScanSteps::title(step);
}

RawCheck runOperationalRawCheck(const QString& name) {
    const std::optional<QVariantMap> answer = send("runOperationalCheckNamed", {QVariant(name)});
    if (!answer)
        return fallbackCheck();
    // A missing status reads as "failed"; the other fields stay empty when absent so the caller
    // can pick step-specific text.
    return {textValue(*answer, QStringLiteral("status")).value_or(QStringLiteral("failed")),
            textValue(*answer, QStringLiteral("displayDetail")),
            textValue(*answer, QStringLiteral("recoveryDetail")),
            textValue(*answer, QStringLiteral("summaryValue"))};
}

SetupOperationalDetectionResult runOperationalCheck(SetupScanStep step) {
    const RawCheck raw = runOperationalRawCheck(bridgeCheckName(step));
    // Only the exact, case-sensitive "ok" passes; "OK" or any other status is a failure.
    const bool ok = raw.status == QLatin1String("ok");
    SetupOperationalDetectionResult result;
    result.status = ok ? SetupCheck::Status::ok : SetupCheck::Status::failed;
    result.displayDetail = raw.displayDetail.value_or(ok ? SetupScanSteps::successDetail(step)
                                                         : SetupScanSteps::failureDetail(step));
    // The recovery text falls back to the failure detail even for a passing check.
    result.recoveryDetail = raw.recoveryDetail.value_or(SetupScanSteps::failureDetail(step));
    result.summaryValue = raw.summaryValue;
    return result;
}

SetupRuntimeSettingsSaveResult saveRuntimeSettingsAfterSuccessfulScan() {
    const std::optional<QVariantMap> answer = send("saveRuntimeSettingsAfterSuccessfulScan");
    if (!answer)
        return {false, defaultSaveRecovery, std::nullopt};
    // didSave goes through boolValue, so true, 1, "yes" or "ok" all count as saved; an absent key
    // gives an invalid variant and reads false.
    return {boolValue(answer->value(QStringLiteral("didSave"))),
            textValue(*answer, QStringLiteral("recoveryDetail")).value_or(defaultSaveRecovery),
            textValue(*answer, QStringLiteral("protectedLibraryCount"))};
}

bool boolValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Any nonzero number is true, including 0.5 or -1.
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        // Lower-cased but not trimmed, so " true" and "2" as text read false.
        const QString text = value.toString().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes") ||
               text == QLatin1String("ok");
    }
    default:
        return false;
    }
}

} // namespace SetupDetectionBridge
