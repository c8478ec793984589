// Renders the wizard's welcome, scan (mid-scan and failed) and ready screens in both schemes.
#include "Appearance.h"
#include "Fonts.h"
#include "SetupReadyView.h"
#include "SetupState.h"
#include "SetupWizardView.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "Screenshots.h"

namespace {

using Status = SetupCheck::Status;

// Builds an ok result: status, detail, an empty second text, and an optional summary.
SetupOperationalDetectionResult ok(const QString& detail, std::optional<QString> summary = std::nullopt) {
    return {Status::ok, detail, QString(), std::move(summary)};
}

struct Shot {
    std::unique_ptr<SetupState> state;
    std::unique_ptr<SetupWizardView> view;
};

// A 1 ms scan timing makes scans advance almost at once. `view` is declared after `state`, so it
// is destroyed first while the state it points to is still alive.
Shot make(UserDefaults* defaults, SetupDetectionCalls calls, bool developer = false) {
    Shot shot;
    shot.state = std::make_unique<SetupState>(
        defaults, SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
        std::move(calls));
    shot.view = std::make_unique<SetupWizardView>(shot.state.get(), developer);
    shot.view->resize(1100, 760);
    shot.view->show();
    return shot;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Fonts::applyToApplication();
    // Images go to the first argument's folder, or to the current folder when none is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    // Settings live in a temporary folder, so rendering leaves no settings behind.
    UserDefaults defaults(dir.filePath("settings.ini"));
    // Stays true only if every render succeeds; it becomes the exit code.
    bool written = true;
    // Starts with no permits, so an `acquire` blocks until `release` is called.
    QSemaphore gate;

    SetupDetectionCalls healthy;
    healthy.runCheck = [](SetupScanStep step) {
        if (step == SetupScanStep::projectLibraries)
            return ok("2 Project Libraries found.", "2");
        if (step == SetupScanStep::backupLocation)
            return ok("Backup location is ready.", "/home/kolvane/KolvaneBackups");
        return ok(SetupScanSteps::successDetail(step));
    };
    healthy.saveRuntimeSettings = [] {
        return SetupRuntimeSettingsSaveResult{true, QString(), QStringLiteral("2")};
    };

    {
        Shot shot = make(&defaults, healthy, true);
        written &= Screenshots::render(shot.view.get(), out, "setup-welcome");
    }
    {
        SetupDetectionCalls slow = healthy;
        // The backup-tools check blocks its worker until the gate opens, which freezes the scan
        // mid-way.
        slow.runCheck = [&gate, healthy](SetupScanStep step) {
            if (step == SetupScanStep::backupTools)
                gate.acquire();
            return healthy.runCheck(step);
        };
        Shot shot = make(&defaults, slow);
        shot.state->startQuickSetup();
        (void)QTest::qWaitFor([&] { return shot.state->checks().at(2).status == Status::checking; }, 5000);
        written &= Screenshots::render(shot.view.get(), out, "setup-scan");
        // Resets the state first, then frees the blocked check, and waits for pool work to end
        // before the gate and state go out of scope.
        shot.state->reset();
        gate.release();
        QThreadPool::globalInstance()->waitForDone();
    }
    {
        SetupDetectionCalls failing = healthy;
        // Only the project-server check fails, with a long technical text for the details view.
        failing.runCheck = [healthy](SetupScanStep step) {
            if (step == SetupScanStep::projectServer)
                return SetupOperationalDetectionResult{
                    Status::failed, "No Project Server was found.",
                    "No Project Server was found. Run the scan again or use Advanced Setup to choose manual "
                    "connection settings.\n\nTechnical Details:\nHalvik Project Server could not be reached "
                    "through the expected local PostgreSQL connection.\npsql: connection to server at "
                    "\"127.0.0.1\", port 5432 failed: Connection refused",
                    std::nullopt};
            return healthy.runCheck(step);
        };
        Shot shot = make(&defaults, failing);
        shot.state->startQuickSetup();
        (void)QTest::qWaitFor([&] { return shot.state->didScanFail(); }, 5000);
        // Expands the failure details so they appear in the image.
        shot.state->showDetails();
        written &= Screenshots::render(shot.view.get(), out, "setup-scan-failed");
    }
    {
        Shot shot = make(&defaults, healthy, true);
        shot.state->startQuickSetup();
        (void)QTest::qWaitFor([&] { return shot.state->isShowingReady(); }, 5000);
        // The day word depends on the time of day: once before 02:00, once after it.
        auto* ready = shot.view->findChild<SetupReadyView*>();
        // A fixed clock keeps the ready screen's day word stable: 01:00 falls before the cutoff
        // and 15:00 after it.
        const QDate day(2026, 12, 17);
        if (ready)
            ready->setClock([day] { return QDateTime(day, QTime(1, 0)); });
        written &= Screenshots::render(shot.view.get(), out, "setup-ready");
        if (ready)
            ready->setClock([day] { return QDateTime(day, QTime(15, 0)); });
        written &= Screenshots::render(shot.view.get(), out, "setup-ready-after-0200");
    }
    QThreadPool::globalInstance()->waitForDone();
    // Exits 1 if any image failed to render.
    return written ? 0 : 1;
}
