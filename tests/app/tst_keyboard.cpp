// Return on every sheet, alert and wizard screen: a focused button takes Return for itself, the
// default answers Return only from a field or from no button, and Return never presses a
// destructive button. Then what only real key presses showed, with keys the X server delivers:
// Return on the add sheet's Cancel, the focus ring of an alert opened by a key, and focus that
// enters a scrolled form out of sight.
#include "DiagnosticsFakes.h"
#include "FocusRing.h"
#include "KeyboardInput.h"
#include "KitButton.h"
#include "LegacyDashboardSheet.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryCard.h"
#include "NativeProjectLibraryEditSheet.h"
#include "ScriptedEngine.h"
#include "SetupState.h"
#include "SetupWizardView.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "WindowSystemKeys.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <utility>

using namespace DiagnosticsFakes;

namespace {

// The buttons of a window with their actions replaced by a record of which one was pressed, so
// that pressing any of them changes nothing else.
class PressRecord : public QObject {
public:
    explicit PressRecord(QWidget* window) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            connect(button, &QAbstractButton::clicked, this, [this, button] { m_pressed.append(button); });
        }
    }
    QList<QAbstractButton*> take() { return std::exchange(m_pressed, {}); }

private:
    QList<QAbstractButton*> m_pressed;
};

QString nameOf(const QObject* object) {
    if (!object)
        return QStringLiteral("nothing");
    if (const auto* button = qobject_cast<const QAbstractButton*>(object); button && !button->text().isEmpty())
        return QStringLiteral("\"%1\"").arg(button->text());
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}

QString namesOf(const QList<QAbstractButton*>& buttons) {
    QStringList names;
    for (const QAbstractButton* button : buttons)
        names << nameOf(button);
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(", "));
}

// A control that sets a value rather than acting: Return there belongs to the default, as in a
// field. Check boxes and the segments of a picker, which act as radio buttons.
bool choosesAValue(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return !button || qobject_cast<const QCheckBox*>(button) || button->autoExclusive() || button->group();
}

// Tab goes once around `window`. Where it stops on a button, Return must press that button alone
// (a destructive one never); where it stops on a field, the default alone (`fallback`, or
// nothing). Every fault is one line.
QStringList returnFaults(QWidget* window, QAbstractButton* fallback,
                         const QList<QAbstractButton*>& destructive = {}) {
    QStringList faults;
    if (!KeyboardInput::activate(window))
        return {QStringLiteral("the window does not take keys")};
    PressRecord record(window);
    QList<QWidget*> visited;
    int buttons = 0;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QWidget* focused = window->focusWidget();
        if (!focused || visited.contains(focused))
            break;
        visited << focused;
        record.take();
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        const QList<QAbstractButton*> pressed = record.take();
        auto* button = qobject_cast<QAbstractButton*>(focused);
        if (button && destructive.contains(button)) {
            if (pressed.contains(button))
                faults << QStringLiteral("Return pressed the destructive %1").arg(nameOf(button));
        } else if (!choosesAValue(focused)) {
            ++buttons;
            if (pressed != QList<QAbstractButton*>{button})
                faults << QStringLiteral("Return on %1 pressed %2").arg(nameOf(button), namesOf(pressed));
        } else {
            const QList<QAbstractButton*> expected =
                fallback ? QList<QAbstractButton*>{fallback} : QList<QAbstractButton*>{};
            if (pressed != expected)
                faults << QStringLiteral("Return in %1 pressed %2").arg(nameOf(focused), namesOf(pressed));
        }
        if (window->focusWidget() != focused)
            faults << QStringLiteral("Return moved the focus away from %1").arg(nameOf(focused));
    }
    if (buttons == 0)
        faults << QStringLiteral("Tab reached no button");
    return faults;
}

SetupDetectionReport scanned(int libraries, SetupDetectionStatus server = SetupDetectionStatus::ok) {
    SetupDetectionReport report;
    report.projectServer.status = server;
    report.defaultBackupLocation.path = QStringLiteral("/srv/kolvane");
    for (int number = 1; number <= libraries; ++number) {
        SetupProjectLibraryDetectionResult found;
        found.databaseName = QStringLiteral("library_%1").arg(number);
        found.status = SetupDetectionStatus::ok;
        report.projectLibraries << found;
    }
    return report;
}

SetupOperationalDetectionResult passing(SetupScanStep step) {
    return {SetupCheck::Status::ok, SetupScanSteps::successDetail(step), QString(), std::nullopt};
}

// A window that a test deletes at its end, unless the window deleted itself on closing.
template <typename T> class Owned {
public:
    explicit Owned(T* window = nullptr) : m_window(window) {}
    Owned(Owned&& other) noexcept : m_window(std::exchange(other.m_window, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        delete m_window.data();
        m_window = std::exchange(other.m_window, nullptr);
        return *this;
    }
    ~Owned() { delete m_window.data(); }
    T* get() const { return m_window; }
    T* operator->() const { return m_window; }
    T* release() { return std::exchange(m_window, nullptr); }
    explicit operator bool() const { return m_window; }

private:
    QPointer<T> m_window;
};

// The part of `control` its scroll area shows, as a share of its height.
double shownShare(QWidget* control, QScrollArea* area) {
    const QRect inViewport(control->mapTo(area->viewport(), QPoint()), control->size());
    return double(inViewport.intersected(area->viewport()->rect()).height()) / control->height();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    TestEnvironment m_environment;
    std::unique_ptr<PythonService> m_unreachableEngine;
    NativeDashboardStore m_store;

    NativeLibraryFormModel::Services sheetServices() {
        return NativeLibraryFormModel::Services::of(m_unreachableEngine.get(), &m_store);
    }

    // An add sheet after a scan that found `libraries` (or failed, when the server did).
    Owned<NativeAddProjectLibrarySheet> addSheet(const SetupDetectionReport& report) {
        NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery;
        discovery.runDetection = [report] { return report; };
        Owned sheet(new NativeAddProjectLibrarySheet(sheetServices(), discovery, std::function<void()>([] {})));
        QCoro::waitFor(sheet->model()->scanForProjectLibraries());
        sheet->show();
        return sheet;
    }

    // A diagnostics sheet, shown, whose run finds two faults and offers their recovery actions.
    SystemDiagnosticsSheet* diagnosticsWithRecoveryActions() {
        DiagnosticsDetection failing = healthy(m_environment.sharedDir() + "/kolvane_backup_gui_config.json");
        failing.connectivity.isReachable = false;
        failing.connectivity.message = QStringLiteral("Project Server Database is not reachable.");
        failing.report.writePermission.canWrite = false;
        failing.report.writePermission.status = SetupDetectionStatus::failed;
        failing.report.writePermission.message = QStringLiteral("Backup folder is not writable.");
        auto* sheet = new SystemDiagnosticsSheet(FakeEngineHost::running());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->store()->setTiming({0, 8.0});
        sheet->store()->setDetectionRunner(answering(failing));
        sheet->show();
        return sheet;
    }

    void writeConfiguration(const QJsonArray& libraries) {
        QDir().mkpath(m_environment.sharedDir());
        QFile file(m_environment.sharedDir() + "/kolvane_backup_gui_config.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"config_version", 1}, {"libraries", libraries}}).toJson());
    }

private slots:
    void initTestCase() {
        // As in the application: keyboard focus shows on the standard widgets too.
        FocusRing::applyToStandardWidgets();
        m_environment.installResources();
        m_unreachableEngine = std::make_unique<PythonService>(m_environment.resourcesDir(), 1);
        writeConfiguration({QJsonObject{{"dbname", "alpha_library"},
                                        {"backup_dir", m_environment.backupDir() + "/alpha"},
                                        {"interval_seconds", 86400},
                                        {"backup_time", "02:00"},
                                        {"enabled", true}}});
    }

    void cleanupTestCase() { QThreadPool::globalInstance()->waitForDone(); }

    void librarySheets_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("add, libraries found") << QStringLiteral("found");
        QTest::newRow("add, scan failed") << QStringLiteral("failed");
        QTest::newRow("edit") << QStringLiteral("edit");
    }
    void librarySheets() {
        QFETCH(QString, sheet);
        Owned<NativeLibrarySheet> shown;
        if (sheet == "edit") {
            NativeProjectLibrary library;
            library.index = 0;
            library.name = QStringLiteral("alpha_library");
            library.backupDestination = m_environment.backupDir() + "/alpha";
            library.intervalSeconds = 86400;
            library.backupTime = QStringLiteral("02:00");
            shown = Owned<NativeLibrarySheet>(new NativeProjectLibraryEditSheet(library, sheetServices()));
            shown->show();
        } else {
            shown = Owned<NativeLibrarySheet>(
                addSheet(sheet == "found" ? scanned(2) : scanned(0, SetupDetectionStatus::failed)).release());
        }
        const QStringList faults = returnFaults(shown.get(), shown->primaryButton());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void dashboardSheetsAndAlerts() {
        ScriptedEngine engine(ScriptedEngine::servingScript());
        NativeDashboardView view(&engine.service(), &m_store, false, [] {});
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(view.card(0), 20000);

        view.presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts());
        QStringList faults = returnFaults(view.presentedInfoSheet(), nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable("information sheet:\n" + faults.join('\n')));
        view.presentedInfoSheet()->close();

        view.presentFullBackupConfirmation();
        QMessageBox* fullBackup = view.fullBackupConfirmation();
        faults = returnFaults(fullBackup, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable("full backup alert:\n" + faults.join('\n')));
        fullBackup->close();

        view.card(0)->presentRemoveConfirmation();
        QMessageBox* remove = view.card(0)->removeConfirmation();
        auto* removeButton = remove->findChild<QAbstractButton*>("confirmRemoveButton");
        faults = returnFaults(remove, nullptr, {removeButton});
        QVERIFY2(faults.isEmpty(), qPrintable("remove alert:\n" + faults.join('\n')));
        remove->close();
    }

    void diagnosticsSheet() {
        SystemDiagnosticsSheet* sheet = diagnosticsWithRecoveryActions();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->store()->isRunning(), 10000);
        const QStringList faults = returnFaults(sheet, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        sheet->close();
    }

    // The failed engine: Close and Retry each take Return.
    void legacyDashboardSheet() {
        ScriptedEngine engine;
        LegacyDashboardSheet sheet(engine.service(), [](const QUrl&, QWidget* parent) -> QWidget* {
            return new QLabel(QStringLiteral("web view"), parent);
        });
        sheet.setEngineTimeoutSeconds(0.2);
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.findChild<QWidget*>("failedContent"), 10000);
        const QStringList faults = returnFaults(&sheet, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Each screen's default action answers Return only while no button has the focus.
    void wizardScreens() {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.ini"));
        SetupDetectionCalls calls;
        bool serverAnswers = false;
        calls.runCheck = [&serverAnswers](SetupScanStep step) {
            if (step == SetupScanStep::projectServer && !serverAnswers)
                return SetupOperationalDetectionResult{SetupCheck::Status::failed, "No Project Server was found.",
                                                       "No Project Server was found.", std::nullopt};
            return passing(step);
        };
        calls.saveRuntimeSettings = [] { return SetupRuntimeSettingsSaveResult{true, QString(), std::nullopt}; };
        SetupState state(&defaults, SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
                         calls);
        int dashboardOpenings = 0;
        // Developer mode adds the overlay's buttons to every screen.
        SetupWizardView view(&state, true, {[&dashboardOpenings] { ++dashboardOpenings; }, {}});
        view.resize(1100, 760);
        view.show();
        QVERIFY(KeyboardInput::activate(&view));

        // Welcome: Return with no button focused starts the quick setup.
        if (QWidget* focused = view.focusWidget())
            focused->clearFocus();
        {
            PressRecord record(&view);
            QTest::keyClick(view.windowHandle(), Qt::Key_Return);
            QCOMPARE(namesOf(record.take()), QStringLiteral("\"Start Quick Setup\""));
        }
        QStringList faults = returnFaults(&view, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable("welcome:\n" + faults.join('\n')));

        state.startQuickSetup();
        QTRY_VERIFY_WITH_TIMEOUT(state.didScanFail(), 5000);
        faults = returnFaults(&view, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable("scan:\n" + faults.join('\n')));

        serverAnswers = true;
        state.startQuickSetup();
        QTRY_VERIFY_WITH_TIMEOUT(state.isShowingReady(), 10000);
        faults = returnFaults(&view, nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable("ready:\n" + faults.join('\n')));
        QCOMPARE(dashboardOpenings, 0);
        view.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(view.windowHandle(), Qt::Key_Return);
        QCOMPARE(dashboardOpenings, 1);
    }

    // With keys from the X server: Tab to "Cancel" and Return closes the sheet without saving.
    void returnOnCancelClosesTheAddSheet() {
        SKIP_WITHOUT_WINDOW_SYSTEM_KEYS();
        Owned<NativeAddProjectLibrarySheet> sheet = addSheet(scanned(2));
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        QSignalSpy saveStarts(sheet->formModel(), &NativeLibraryFormModel::isSavingChanged);
        QSignalSpy messages(sheet->formModel(), &NativeLibraryFormModel::validationMessageChanged);
        QVERIFY(WindowSystemKeys::focus(sheet.get()));
        QTRY_VERIFY(sheet->focusWidget());
        for (int step = 0; step < 20 && sheet->focusWidget() != sheet->cancelButton(); ++step)
            QVERIFY(WindowSystemKeys::press(sheet.get(), "Tab"));
        QCOMPARE(sheet->focusWidget(), sheet->cancelButton());
        QVERIFY(WindowSystemKeys::press(sheet.get(), "Return"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(saveStarts.size(), 0);
        QCOMPARE(messages.size(), 0);
    }

    // With keys from the X server: the Remove alert opened by a key shows the focus on Cancel.
    void alertOpenedByAKeyShowsItsFocus() {
        SKIP_WITHOUT_WINDOW_SYSTEM_KEYS();
        ScriptedEngine engine(ScriptedEngine::servingScript());
        NativeDashboardView view(&engine.service(), &m_store, false, [] {});
        view.resize(1100, 760);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.card(0), 20000);
        NativeProjectLibraryCard* card = view.card(0);
        QVERIFY(WindowSystemKeys::focus(&view));
        for (int step = 0; step < 40 && view.focusWidget() != card->removeButton(); ++step)
            QVERIFY(WindowSystemKeys::press(&view, "Tab"));
        QCOMPARE(view.focusWidget(), card->removeButton());
        QVERIFY(WindowSystemKeys::press(&view, "space"));
        QTRY_VERIFY(card->removeConfirmation());
        QPointer<QMessageBox> alert = card->removeConfirmation();
        auto* cancel = alert->findChild<QAbstractButton*>("cancelButton");
        QVERIFY(WindowSystemKeys::focus(alert));
        QTRY_VERIFY(cancel->hasFocus());
        QVERIFY(FocusRing::isShown(cancel));

        // A click in the alert ends the indication, as anywhere.
        QTest::mouseClick(alert->findChild<QAbstractButton*>("confirmRemoveButton"), Qt::LeftButton,
                          Qt::NoModifier, QPoint(-5, -5));
        QVERIFY(!FocusRing::isShown(cancel));
        QVERIFY(WindowSystemKeys::press(alert, "Escape"));
        QTRY_VERIFY(!alert || !alert->isVisible());
    }

    // With keys from the X server: Tab from the footer enters the scrolled form at its top; the
    // focused control scrolls into view with its ring, in this and every other scroll area.
    void focusEnteringAScrolledFormIsShown() {
        SKIP_WITHOUT_WINDOW_SYSTEM_KEYS();
        Owned<NativeAddProjectLibrarySheet> sheet = addSheet(scanned(8));
        auto* area = sheet->findChild<QScrollArea*>("sheetScroll");
        QWidget* scan = sheet->findChild<QWidget*>("scanButton");
        QVERIFY(WindowSystemKeys::focus(sheet.get()));
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        sheet->primaryButton()->setFocus(Qt::OtherFocusReason);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(shownShare(scan, area) < 1.0);
        QVERIFY(WindowSystemKeys::press(sheet.get(), "Tab"));
        QTRY_COMPARE(sheet->focusWidget(), scan);
        QTRY_COMPARE(shownShare(scan, area), 1.0);
        QVERIFY(FocusRing::isShown(scan));

        // Back into the form from the footer, at its bottom.
        area->verticalScrollBar()->setValue(0);
        sheet->cancelButton()->setFocus(Qt::OtherFocusReason);
        QWidget* time = sheet->findChild<QWidget*>("backupTimeField");
        QVERIFY(shownShare(time, area) < 1.0);
        QVERIFY(WindowSystemKeys::press(sheet.get(), "shift+Tab"));
        QTRY_COMPARE(sheet->focusWidget(), time);
        QTRY_COMPARE(shownShare(time, area), 1.0);
    }

    // Every scroll area of the application keeps the control focused by the keyboard in view:
    // the library sheets', the diagnostics list, the dashboard and the wizard's scan screen.
    void everyScrollAreaFollowsKeyboardFocus() {
        Owned<NativeAddProjectLibrarySheet> sheet = addSheet(scanned(8));
        QString faults = scrollFaults(sheet.get());

        ScriptedEngine engine(ScriptedEngine::servingScript());
        NativeDashboardView view(&engine.service(), &m_store, false, [] {});
        view.resize(1100, 760);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.card(0), 20000);
        faults += scrollFaults(&view);

        SystemDiagnosticsSheet* diagnostics = diagnosticsWithRecoveryActions();
        QTRY_VERIFY_WITH_TIMEOUT(!diagnostics->store()->isRunning(), 10000);
        faults += scrollFaults(diagnostics);
        diagnostics->close();

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.ini"));
        SetupDetectionCalls calls;
        calls.runCheck = [](SetupScanStep step) {
            if (step == SetupScanStep::projectServer)
                return SetupOperationalDetectionResult{SetupCheck::Status::failed, "No Project Server was found.",
                                                       "No Project Server was found.", std::nullopt};
            return passing(step);
        };
        SetupState state(&defaults, SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
                         calls);
        SetupWizardView wizard(&state, false);
        wizard.resize(1100, 760);
        wizard.show();
        state.startQuickSetup();
        QTRY_VERIFY_WITH_TIMEOUT(state.didScanFail(), 5000);
        faults += scrollFaults(&wizard);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

private:
    // Squeezes each scroll area of `window` to a strip, scrolls it to its end and moves the focus
    // by keyboard to the first control inside it: that control must then show whole.
    static QString scrollFaults(QWidget* window) {
        if (!KeyboardInput::activate(window))
            return QStringLiteral("%1 does not take keys\n").arg(nameOf(window));
        QString faults;
        int areas = 0;
        for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
            if (!area->isVisible() || !area->widget())
                continue;
            // The topmost control that Tab reaches in the area.
            QWidget* first = nullptr;
            for (QWidget* child : area->widget()->findChildren<QWidget*>())
                if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) &&
                    (!first || child->mapTo(area->widget(), QPoint()).y() < first->mapTo(area->widget(), QPoint()).y()))
                    first = child;
            if (!first)
                continue;
            ++areas;
            area->setFixedHeight(first->height() + 60);
            if (!QTest::qWaitFor([&] {
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    return shownShare(first, area) == 0.0;
                }, 2000)) {
                faults += QStringLiteral("%1 does not scroll %2 out of view\n").arg(nameOf(area), nameOf(first));
                continue;
            }
            // Keyboard focus as Tab gives it. Another test's window on the shared display may
            // deactivate this one meanwhile, and focus then moves without a focus event: again.
            const auto focusByKeyboard = [&] {
                if (shownShare(first, area) == 1.0)
                    return true;
                KeyboardInput::activate(window);
                if (QWidget* focused = window->focusWidget())
                    focused->clearFocus();
                QTest::keyClick(window->windowHandle(), Qt::Key_Shift);
                first->setFocus(Qt::TabFocusReason);
                return shownShare(first, area) == 1.0;
            };
            if (!QTest::qWaitFor(focusByKeyboard, 5000))
                faults += QStringLiteral("%1 in %2 stays out of view\n").arg(nameOf(first), nameOf(area));
        }
        if (areas == 0)
            faults += QStringLiteral("%1 has no scroll area with controls\n").arg(nameOf(window));
        return faults;
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
