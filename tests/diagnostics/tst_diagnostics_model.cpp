// The checks' fixed texts, states, recovery actions and tones.
#include "DiagnosticsModels.h"

#include <QTest>

class DiagnosticsModelTest : public QObject {
    Q_OBJECT

private slots:
    // allCases gives the checks in a fixed order with fixed raw values. fromRawValue round-trips
    // each one and is case-sensitive: BackupEngine and the empty string are both rejected.
    void checksKeepTheirOrderAndRawValues() {
        const QList<DiagnosticsCheckID> cases = DiagnosticsCheckID::allCases();
        QStringList raw;
        for (const DiagnosticsCheckID id : cases) {
            raw << id.rawValue();
            QCOMPARE(DiagnosticsCheckID::fromRawValue(id.rawValue()), std::optional(id));
            QCOMPARE(id.initialDetail(), QStringLiteral("Queued for check."));
        }
        QCOMPARE(raw, QStringList({"backupEngine", "projectServer", "projectLibraries", "backupTools",
                                   "backupDestination", "folderAccess", "scheduler", "sharedConfiguration",
                                   "versionInformation"}));
        QCOMPARE(DiagnosticsCheckID::fromRawValue("BackupEngine"), std::nullopt);
        QCOMPARE(DiagnosticsCheckID::fromRawValue(""), std::nullopt);
        QCOMPARE(DiagnosticsCheckID(DiagnosticsCheckID::projectServer).title(), "Project Server Database");
        QCOMPARE(DiagnosticsCheckID(DiagnosticsCheckID::scheduler).checkingDetail(), "Checking scheduler.");
        QCOMPARE(DiagnosticsCheckID(DiagnosticsCheckID::backupTools).systemImage(), "wrench.and.screwdriver");
    }

    // Every check starts queued. The ready label differs only for the project server, which reads
    // "Currently reachable." instead of "Ready".
    void freshItemsAndStatusLabels() {
        for (const DiagnosticsCheckID id : DiagnosticsCheckID::allCases()) {
            DiagnosticsCheckItem item = DiagnosticsCheckItem::fresh(id);
            QCOMPARE(item.state, DiagnosticsCheckState::queued);
            QCOMPARE(item.detail, "Queued for check.");
            QCOMPARE(item.statusLabel(), "Queued");
            item.state = DiagnosticsCheckState::ready;
            QCOMPARE(item.statusLabel(),
                     id == DiagnosticsCheckID::projectServer ? "Currently reachable." : "Ready");
            item.state = DiagnosticsCheckState::needsAttention;
            QCOMPARE(item.statusLabel(), "Needs Attention");
            item.state = DiagnosticsCheckState::checking;
            QCOMPARE(item.statusLabel(), "Checking...");
        }
    }

    // Each state maps to one tone: queued to neutral, checking to info, ready to success, and
    // needs attention to attention.
    void statesHaveTheirTones() {
        QCOMPARE(DiagnosticsCheckState(DiagnosticsCheckState::queued).tone(), DiagnosticsTone::neutral);
        QCOMPARE(DiagnosticsCheckState(DiagnosticsCheckState::checking).tone(), DiagnosticsTone::info);
        QCOMPARE(DiagnosticsCheckState(DiagnosticsCheckState::ready).tone(), DiagnosticsTone::success);
        QCOMPARE(DiagnosticsCheckState(DiagnosticsCheckState::needsAttention).tone(),
                 DiagnosticsTone::attention);
    }

    // Checks are stored as int, and the test casts them back to the Case enum.
    void guidesListTheirActionsInOrder_data() {
        QTest::addColumn<int>("check");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("libraries") << int(DiagnosticsCheckID::projectLibraries)
                                   << QStringList{"Add Project Library", "Run Library Scan Again",
                                                  "Technical Details"};
        QTest::newRow("folder access")
            << int(DiagnosticsCheckID::folderAccess)
            << QStringList{"Grant Folder Access...", "Open Folder in Files", "Technical Details"};
        QTest::newRow("scheduler") << int(DiagnosticsCheckID::scheduler)
                                   << QStringList{"Open Settings", "Run Again", "Technical Details"};
        QTest::newRow("destination") << int(DiagnosticsCheckID::backupDestination)
                                     << QStringList{"Choose Backup Destination...", "Technical Details"};
        QTest::newRow("engine") << int(DiagnosticsCheckID::backupEngine)
                                << QStringList{"Run Again", "Technical Details"};
    }
    // Collects the action titles in the order the guide lists them, so each data row fixes both
    // the content and the order.
    void guidesListTheirActionsInOrder() {
        QFETCH(int, check);
        QFETCH(QStringList, titles);
        QStringList actual;
        for (const DiagnosticsRecoveryAction action :
             DiagnosticsCheckID(DiagnosticsCheckID::Case(check)).recoveryGuide().actions)
            actual << action.title();
        QCOMPARE(actual, titles);
    }

    // Texts are compared word for word, so any change to the server or scheduler wording must
    // update these strings.
    void guideTextsAreFixed() {
        const DiagnosticsRecoveryGuide server =
            DiagnosticsCheckID(DiagnosticsCheckID::projectServer).recoveryGuide();
        QCOMPARE(server.whatHappened,
                 "The Project Server Database is configured, but the app cannot reach it right now.");
        const DiagnosticsRecoveryGuide scheduler =
            DiagnosticsCheckID(DiagnosticsCheckID::scheduler).recoveryGuide();
        QCOMPARE(scheduler.howToFix,
                 "The app must be running for scheduled backups in v1.0. Open Settings or run "
                 "diagnostics again after adding a Project Library.");
    }

    // There are eight actions in all. The runAgain and runLibraryScanAgain actions share a symbol,
    // as do openSystemSettings and chooseBackupDestination. Every raw value round-trips, and
    // openPrivacySettings is not a raw value.
    void actionsShareSymbolsAndParseRawValues() {
        using Action = DiagnosticsRecoveryAction;
        QCOMPARE(Action::allCases().size(), 8);
        QCOMPARE(Action(Action::runAgain).systemImage(), Action(Action::runLibraryScanAgain).systemImage());
        // Opening the folder concerned carries the folder symbol, not the Settings gear.
        QCOMPARE(Action(Action::openSystemSettings).systemImage(),
                 Action(Action::chooseBackupDestination).systemImage());
        QCOMPARE(Action(Action::chooseBackupDestination).title(), "Choose Backup Destination...");
        // The title for choosing a different folder must not contain the U+2026 ellipsis
        // character.
        QVERIFY(!Action(Action::chooseDifferentFolder).title().contains(QChar(0x2026)));
        for (const Action action : Action::allCases())
            QCOMPARE(Action::fromRawValue(action.rawValue()), std::optional(action));
        QCOMPARE(Action::fromRawValue("openPrivacySettings"), std::nullopt);
    }

    // The neutral tone has a white label, background alpha 0.0816 and border alpha 0.204, that is
    // 0.12 and 0.30 times 0.68, each checked within 0.003. The success tone has an opaque label,
    // background alpha 0.12 and a border in the label's colour.
    void tonesDeriveBackgroundAndBorder() {
        const DiagnosticsTone neutral = DiagnosticsTone::neutral;
        QCOMPARE(neutral.labelColor().rgb(), QColor(Qt::white).rgb());
        QVERIFY(qAbs(neutral.backgroundColor().alphaF() - 0.0816) < 0.003);
        QVERIFY(qAbs(neutral.borderColor().alphaF() - 0.204) < 0.003);
        const DiagnosticsTone success = DiagnosticsTone::success;
        QCOMPARE(success.labelColor().alphaF(), 1.0f);
        QVERIFY(qAbs(success.backgroundColor().alphaF() - 0.12) < 0.003);
        QCOMPARE(success.borderColor().rgb(), success.labelColor().rgb());
    }

    // White at 0.68 on the light sheet background is unreadable; the light scheme uses a dark grey.
    void neutralToneIsReadableOnTheLightSheet() {
        // The light sheet background that the label is checked against.
        const QColor background = QColor::fromRgbF(0.95f, 0.97f, 0.99f);
        const QColor label = DiagnosticsTone(DiagnosticsTone::neutral).labelColor(false);
        // Composites one label channel over the background: channel times alpha, plus background
        // times (1 minus alpha).
        const auto blended = [&](float channel, float back) {
            return channel * label.alphaF() + back * (1 - label.alphaF());
        };
        // Worked case: white at 0.68 would give red 1 × 0.68 + 0.95 × 0.32 = 0.984, lighter than
        // the background's 0.95. The check needs the blended red below 0.55.
        const float red = blended(label.redF(), background.redF());
        QVERIFY2(background.redF() - red > 0.4f, "neutral label too close to the light background");
        // labelColor(true) stays plain white.
        QCOMPARE(DiagnosticsTone(DiagnosticsTone::neutral).labelColor(true).rgb(), QColor(Qt::white).rgb());
    }
};

QTEST_GUILESS_MAIN(DiagnosticsModelTest)
#include "tst_diagnostics_model.moc"
