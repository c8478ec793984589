// The display rules of the dashboard's header, summary cards, library cards and backup rows.
#include "NativeDashboardCardRules.h"
#include "NativeDashboardSummary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace NativeProjectLibraryCardRules;
using namespace NativeBackupFileRowRules;

namespace {

// Each call gets a fresh random id, so files built from the same name are still distinct entries.
// The folder defaults to a fixed path, which suits tests where only the name decides the result.
NativeBackupFile fileNamed(const QString& name, const QString& folder = QStringLiteral("/nowhere")) {
    NativeBackupFile file;
    file.id = QUuid::createUuid();
    file.name = name;
    file.folder = folder;
    return file;
}

} // namespace

// These tests call the card, row and summary rule functions directly, with no widgets. m_folder is
// one temporary directory that lives as long as the test object, so every library built by
// library() shares the same existing destination.
class DashboardRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // A library whose destination is a writable folder, so only its status decides its tone.
    NativeProjectLibrary library(const QString& name, const QString& status = {}, bool automation = false) {
        // The library starts default-constructed. Only name, destination, backup time, last status
        // and the automation flag are set, so every other field keeps its default unless a test
        // assigns it.
        NativeProjectLibrary value;
        value.name = name;
        value.backupDestination = m_folder.path();
        value.backupTime = QStringLiteral("02:00");
        value.lastBackupStatus = status;
        value.isAutomationEnabled = automation;
        return value;
    }

private slots:
    // Library card ------------------------------------------------------------------------

    void automationBadge() {
        // The same value is flipped in place, which shows that label and tone depend on
        // isAutomationEnabled alone. On gives success; off gives neutral, not attention.
        NativeProjectLibrary value = library("a", {}, true);
        QCOMPARE(automationLabel(value), QStringLiteral("Automation ON"));
        QCOMPARE(automationTone(value), NativeDashboardTone::success);
        value.isAutomationEnabled = false;
        QCOMPARE(automationLabel(value), QStringLiteral("Automation OFF"));
        QCOMPARE(automationTone(value), NativeDashboardTone::neutral);
    }

    // The rows pin the precedence. An average, when present, always wins, and the last duration is
    // only a fallback. Worked: 65 seconds is shown as minutes and two-digit seconds, "1:05 min";
    // 42 seconds, under a minute, is shown plainly as "42 sec". With both absent the text is "Not
    // available".
    void estimatedDuration_data() {
        QTest::addColumn<std::optional<double>>("average");
        QTest::addColumn<std::optional<double>>("last");
        QTest::addColumn<QString>("display");
        QTest::newRow("average wins") << std::optional<double>(65) << std::optional<double>(10) << "1:05 min";
        QTest::newRow("last alone") << std::optional<double>() << std::optional<double>(42) << "42 sec";
        // An engaged optional holding 0 must still beat a last duration of 42. A check on the
        // value instead of on presence would wrongly fall through to "42 sec".
        QTest::newRow("zero average still counts")
            << std::optional<double>(0) << std::optional<double>(42) << "0 sec";
        QTest::newRow("neither") << std::optional<double>() << std::optional<double>() << "Not available";
    }
    // QFETCH reads the current row's columns by name. Its type must match the addColumn
    // declaration exactly, or the test aborts.
    void estimatedDuration() {
        QFETCH(std::optional<double>, average);
        QFETCH(std::optional<double>, last);
        QFETCH(QString, display);
        NativeProjectLibrary value = library("a");
        value.averageDurationSeconds = average;
        value.lastDurationSeconds = last;
        QCOMPARE(estimatedDurationDisplay(value), display);
    }

    // With an empty history the display is "0", and with three entries it is "3". The count is the
    // length of backupHistory turned into text.
    void backupCount() {
        NativeProjectLibrary value = library("a");
        QCOMPARE(backupCountDisplay(value), QStringLiteral("0"));
        value.backupHistory = {fileNamed("a_1.backup"), fileNamed("a_2.backup"), fileNamed("a_3.backup")};
        QCOMPARE(backupCountDisplay(value), QStringLiteral("3"));
    }

    // Backup file row -----------------------------------------------------------------------

    void fileStatus_data() {
        // The rows pin the attention rule to the file name. "error" or "failed" anywhere in it, in
        // any letter case and even inside a longer word ("fAiLeD" in "alphafAiLeDx"), marks the
        // file. The shorter "fail" and "err" do not.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("needsAttention");
        QTest::newRow("plain") << "alpha_20261217_030000.backup" << false;
        QTest::newRow("error") << "alpha_error_20261217.backup" << true;
        QTest::newRow("ERROR") << "alpha_ERROR.backup" << true;
        QTest::newRow("Failed") << "alpha_Failed_run.backup" << true;
        QTest::newRow("fAiLeD inside") << "alphafAiLeDx.backup" << true;
        QTest::newRow("fail alone") << "alpha_fail.backup" << false;
        QTest::newRow("err alone") << "alpha_err.backup" << false;
    }
    // One expected flag drives three outputs, so they must agree. Needing attention means the
    // label "Needs Attention", error analysis true and the attention tone; otherwise "Available",
    // false and success.
    void fileStatus() {
        QFETCH(QString, name);
        QFETCH(bool, needsAttention);
        const NativeBackupFile file = fileNamed(name);
        QCOMPARE(statusLabel(file),
                 needsAttention ? QStringLiteral("Needs Attention") : QStringLiteral("Available"));
        QCOMPARE(hasErrorAnalysis(file), needsAttention);
        QCOMPARE(statusTone(file),
                 needsAttention ? NativeDashboardTone::attention : NativeDashboardTone::success);
    }

    // The path is the folder, a slash and the name unchanged, spaces included. Existence is
    // checked before creation, after creation and after removal. fileExists must therefore ask the
    // file system on each call; a remembered answer would fail the second or third check.
    void fileExistenceIsAskedAfresh() {
        const NativeBackupFile file = fileNamed("alpha 1.backup", m_folder.path());
        QCOMPARE(path(file), m_folder.path() + QStringLiteral("/alpha 1.backup"));
        QVERIFY(!fileExists(file));
        QFile created(path(file));
        // Opening for writing creates the empty file. Closing it before the check leaves no open
        // handle behind.
        QVERIFY(created.open(QIODevice::WriteOnly));
        created.close();
        QVERIFY(fileExists(file));
        QVERIFY(QFile::remove(path(file)));
        QVERIFY(!fileExists(file));
    }

    // Header badge and summary cards ------------------------------------------------------------

    void engineBadgeAndHealth_data() {
        // Each row is one engine state with its expected header badge and health card. The "x"
        // passed to failed() appears in neither expected text.
        QTest::addColumn<EngineState>("state");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<NativeDashboardTone>("badgeTone");
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<NativeDashboardTone>("healthTone");
        QTest::newRow("stopped") << EngineState::stopped() << "Stopped" << NativeDashboardTone::neutral
                                 << "Stopped"
                                 << "Backup service is not running." << NativeDashboardTone::neutral;
        QTest::newRow("starting") << EngineState::starting() << "Starting" << NativeDashboardTone::info
                                  << "Starting"
                                  << "Preparing backup service." << NativeDashboardTone::info;
        // Only the running state uses different words for badge and health, "Engine Running"
        // against "Ready". Every other row repeats one word in both places.
        QTest::newRow("running") << EngineState::running() << "Engine Running" << NativeDashboardTone::success
                                 << "Ready"
                                 << "Backup and automation are available." << NativeDashboardTone::success;
        QTest::newRow("failed") << EngineState::failed("x") << "Needs Attention"
                                << NativeDashboardTone::attention << "Needs Attention"
                                << "Backup service needs review." << NativeDashboardTone::attention;
    }
    void engineBadgeAndHealth() {
        QFETCH(EngineState, state);
        QFETCH(QString, badge);
        QFETCH(NativeDashboardTone, badgeTone);
        QFETCH(QString, health);
        QFETCH(QString, detail);
        QFETCH(NativeDashboardTone, healthTone);
        // Badge and Health are compared as whole values. The extra parentheses keep the commas
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(NativeDashboardSummary::engineStatus(state),
                 (NativeDashboardSummary::Badge{badge, badgeTone}));
        // Libraries needing review only count while the engine runs.
        const QList<NativeProjectLibrary> libraries{library("ok", "success")};
        QCOMPARE(NativeDashboardSummary::systemHealth(state, libraries),
                 (NativeDashboardSummary::Health{health, detail, healthTone}));
        // Outside the running state, a failed library must leave the detail unchanged. This shows
        // the engine state's own text wins until the engine runs.
        if (!state.isRunning())
            QCOMPARE(NativeDashboardSummary::systemHealth(state, {library("bad", "failed")}).detail, detail);
    }

    // The count is not made singular: one library still reads "1 Project Libraries need review."
    // The second list mixes a failed status, a "Not selected" destination and a running status,
    // and expects exactly two of the three to be counted.
    void healthCountsLibrariesNeedingReviewInThePlural() {
        NativeProjectLibrary noDestination = library("c", "success");
        noDestination.backupDestination = QStringLiteral("Not selected");
        // The lambda fixes the engine as running, so only the library list varies between the two
        // checks.
        const auto health = [](const QList<NativeProjectLibrary>& libraries) {
            return NativeDashboardSummary::systemHealth(EngineState::running(), libraries);
        };
        QCOMPARE(health({library("a", "success"), library("b", "failed")}),
                 (NativeDashboardSummary::Health{"Needs Attention", "1 Project Libraries need review.",
                                                 NativeDashboardTone::attention}));
        QCOMPARE(health({library("b", "failed"), noDestination, library("d", "running")}).detail,
                 QStringLiteral("2 Project Libraries need review."));
    }

    // With no libraries there are still exactly four cards, in a fixed order of titles and images.
    // The count card shows "0" with the caller's message as its detail. The first three cards take
    // the attention tone, while health stays "Ready" because no library needs review.
    void emptyList() {
        const QList<NativeDashboardSummary::Card> cards =
            NativeDashboardSummary::cards(EngineState::running(), {}, "No Project Libraries configured.");
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards.at(0).value, QStringLiteral("0"));
        QCOMPARE(cards.at(0).detail, QStringLiteral("No Project Libraries configured."));
        QCOMPARE(cards.at(0).tone, NativeDashboardTone::attention);
        QCOMPARE(cards.at(1).value, QStringLiteral("Not yet"));
        QCOMPARE(cards.at(1).tone, NativeDashboardTone::attention);
        QCOMPARE(cards.at(2).value, QStringLiteral("Not Scheduled"));
        QCOMPARE(cards.at(2).tone, NativeDashboardTone::attention);
        QCOMPARE(cards.at(3).value, QStringLiteral("Ready"));
        QCOMPARE((QStringList{cards.at(0).title, cards.at(1).title, cards.at(2).title, cards.at(3).title}),
                 (QStringList{"Project Libraries", "Last Backup", "Next Backup", "System Health"}));
        QCOMPARE((QStringList{cards.at(0).systemImage, cards.at(1).systemImage, cards.at(2).systemImage,
                              cards.at(3).systemImage}),
                 (QStringList{"square.stack.3d.up.fill", "clock.arrow.circlepath", "calendar.badge.clock",
                              "waveform.path.ecg"}));
    }

    // "none" has never finished a backup. "older" finished first in list order, though "newer"
    // finished later. lastBackupSummary returns older's finish text, so it picks by position, not
    // by time. nextBackupSummary returns the automated library's own nextBackupDisplay.
    void lastAndNextBackupTakeTheFirstMatchInListOrder() {
        NativeProjectLibrary none = library("none");
        NativeProjectLibrary older = library("older", "success");
        older.lastBackupFinished = QStringLiteral("2026-01-01 02:00");
        NativeProjectLibrary newer = library("newer", "success", true);
        newer.lastBackupFinished = QStringLiteral("2026-12-01 02:00");
        const QList<NativeProjectLibrary> libraries{none, older, newer};
        QCOMPARE(NativeDashboardSummary::lastBackupSummary(libraries), QStringLiteral("2026-01-01 02:00"));
        QCOMPARE(NativeDashboardSummary::nextBackupSummary(libraries), newer.nextBackupDisplay());
        // With libraries, a finished backup and a scheduled one present, the first three tones
        // become success, success and info, where the empty list gave attention.
        const auto cards = NativeDashboardSummary::cards(EngineState::running(), libraries, "3 ready");
        QCOMPARE(cards.at(0).tone, NativeDashboardTone::success);
        QCOMPARE(cards.at(1).tone, NativeDashboardTone::success);
        QCOMPARE(cards.at(2).tone, NativeDashboardTone::info);
        // Automation off everywhere: nothing scheduled, whatever each card says of itself.
        QCOMPARE(NativeDashboardSummary::nextBackupSummary({none, older}), QStringLiteral("Not Scheduled"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(DashboardRulesTest)
#include "tst_dashboard_rules.moc"
