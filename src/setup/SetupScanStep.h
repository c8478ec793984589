#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The five steps of the first-run scan, in scan order, with every text that belongs to a step.
// A step's title is also the check name the detection bridge answers.
enum class SetupScanStep { projectServer, projectLibraries, backupTools, backupLocation, folderAccess };

namespace SetupScanSteps {

const QList<SetupScanStep>& allCases();

QString title(SetupScanStep step);
QString systemImage(SetupScanStep step);
QString waitingDetail(SetupScanStep step);
QString checkingDetail(SetupScanStep step);
QString successDetail(SetupScanStep step);
QString failureDetail(SetupScanStep step);
QString successStatusText(SetupScanStep step);
QString failureStatusText(SetupScanStep step);

} // namespace SetupScanSteps

Q_DECLARE_METATYPE(SetupScanStep)
