/*
 * Tests the view that switches between starting, stopped, failed and running content as a scripted
 * engine changes state, and the window-modal sheet that holds it. Most tests give the view a
 * factory that makes plain labels and counts them, so they can check when a page view is made,
 * replaced or discarded. The later tests use the real web view loader and wait for its module and
 * GL drawing; two of them send keys through the window system. The browser button follows an
 * environment variable, reset after each test, and a user default, and main prepares the web view
 * environment before the application object exists.
 */
#include "AccessibleTree.h"
#include "EngineContainerView.h"
#include "FocusRing.h"
#include "KeyboardInput.h"
#include "LegacyDashboardSheet.h"
#include "MainWebViewLoader.h"
#include "NotificationCenter.h"
#include "ReloadableMainWebView.h"
#include "ScriptedEngine.h"
#include "SharedNames.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "WindowSystemKeys.h"
#include "Workspace.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

// Stand-in web views that count how often they are made.
struct WebViews {
    // Counts calls of the factory; tests compare it with how many page views the container asked
    // for.
    int made = 0;
    // The address passed to the most recent call.
    QUrl lastURL;
    // The returned function captures this and updates both fields on every call.
    WebViewFactory factory() {
        return [this](const QUrl& url, QWidget* parent) -> QWidget* {
            ++made;
            lastURL = url;
            // A QLabel named standInWebView takes the page's place; it is parented to the given
            // widget, so it is deleted with that parent.
            auto* view = new QLabel(QStringLiteral("web view"), parent);
            view->setObjectName(QStringLiteral("standInWebView"));
            return view;
        };
    }
};

// True only if the widget exists and would be visible when root is, so a missing widget and a
// hidden one both count as not shown.
bool shows(QWidget* root, const QString& objectName) {
    auto* widget = root->findChild<QWidget*>(objectName);
    return widget && widget->isVisibleTo(root);
}

// Empty when no QLabel has that name, which a QCOMPARE against the expected text then reports as a
// mismatch.
QString textOf(QWidget* root, const QString& objectName) {
    auto* label = root->findChild<QLabel*>(objectName);
    return label ? label->text() : QString();
}

// Sets the variable to 1 or removes it; cleanup() removes it after every test so one row's setting
// does not reach the next.
void setFallbackEnvironment(bool on) {
    if (on)
        qputenv("KOLVANE_BACKUP_SHOW_BROWSER_FALLBACK", "1");
    else
        qunsetenv("KOLVANE_BACKUP_SHOW_BROWSER_FALLBACK");
}

// A page drawn through GL shows more than one colour; a view whose drawing failed is blank.
bool showsAPicture(QWidget* view) {
    // Samples every seventh pixel in both directions; e.g. a 700x350 view gives 100 x 50 = 5000
    // samples, and any two distinct colours among them count as a picture.
    const QImage image = view->grab().toImage();
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colors.insert(image.pixel(x, y));
    return colors.size() > 1;
}

// The warnings and errors Qt prints while `work` runs.
QStringList qtWarningsDuring(const std::function<void()>& work) {
    // The handler is a lambda without captures, so it can serve as a plain function pointer and
    // reaches the list through this static pointer instead.
    static QStringList* caught = nullptr;
    QStringList messages;
    caught = &messages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // Debug and info messages are ignored; warnings, critical and fatal messages are kept.
            if (type != QtDebugMsg && type != QtInfoMsg)
                caught->append(message);
        });
    work();
    // Still reached when a QTRY macro fails inside work, since the macro returns only from the
    // lambda; the previous handler is restored before the pointer is cleared.
    qInstallMessageHandler(previous);
    caught = nullptr;
    return messages;
}

// A sheet with the real web view over `window`, shown as a main window; deleted when it closes.
LegacyDashboardSheet* sheetOver(QWidget& window, PythonService& engine) {
    window.resize(1200, 800);
    window.show();
    auto* sheet = new LegacyDashboardSheet(engine, MainWebViewLoader::factory(), &window);
    // The sheet deletes itself when it closes, which is why callers hold it in a QPointer and can
    // see it become null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

// What the X server shows of `window` now, GL content included (a widget grab may lack it).
QImage onScreen(QWidget* window) {
    // Asks the window's screen for the pixels of its native window, found through winId().
    return window->screen()->grabWindow(window->winId()).toImage();
}

// The accessible name and role of what has the keyboard focus in `window`.
QString announced(QWidget* window) {
    // Empty when nothing in the window has focus or the focused widget has no accessible
    // interface; otherwise the name and the role as an integer, e.g. Reload role 43 as the tab
    // test expects.
    QWidget* focused = window->focusWidget();
    QAccessibleInterface* node = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    return node ? QStringLiteral("%1 role %2").arg(node->text(QAccessible::Name)).arg(int(node->role()))
                : QString();
}

// True once the pixels of `area` (and a margin for a ring drawn around it) differ from `before`.
bool redrawn(QWidget* window, const QImage& before, const QRect& area) {
    // The area grows by 4 on each side for a ring and is clipped to the image; e.g. 10,10 80x24
    // becomes 6,6 88x32. An area wholly outside gives false at once; otherwise the screen is
    // polled for up to 3 seconds until that region differs.
    const QRect around = area.adjusted(-4, -4, 4, 4).intersected(before.rect());
    return !around.isEmpty() &&
           QTest::qWaitFor([&] { return onScreen(window).copy(around) != before.copy(around); }, 3000);
}

} // namespace

class LegacyDashboardTest : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase, so its root exists before the XDG variables are pointed into it.
    std::unique_ptr<TestEnvironment> m_environment;

private slots:
    void initTestCase() {
        m_environment = std::make_unique<TestEnvironment>();
        // Data and cache locations are moved under the test root before any view is made, so
        // whatever the tests write through those standard locations stays there.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_environment->root() + "/data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_environment->root() + "/cache"));
        // The fallback default starts false, so the browser button depends on the environment
        // variable alone until a test changes the default.
        UserDefaults::standard().setValue(DefaultsKey::showBrowserFallback, false);
        // As in the application: keyboard focus shows on the standard widgets too.
        FocusRing::applyToStandardWidgets();
    }

    // Runs after every test and every data row, failing ones included.
    void cleanup() { setFallbackEnvironment(false); }

    // Each row names the engine script, the fallback switch, the one content widget expected and
    // the widgets that must and must not show; an empty script gives an engine without a script.
    void contentFollowsEngineState_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        const QString serving = ScriptedEngine::servingScript();
        const QString silent = ScriptedEngine::silentScript();
        // Serving with fallback off shows the page view and hides the browser button; with
        // fallback on the browser button appears beside reload.
        QTest::newRow("running") << serving << false << "runningContent"
                                 << QStringList{"localGuiLabel", "reloadButton", "standInWebView"}
                                 << QStringList{"openInBrowserButton"};
        QTest::newRow("running, fallback")
            << serving << true << "runningContent" << QStringList{"reloadButton", "openInBrowserButton"}
            << QStringList{};
        QTest::newRow("starting") << silent << false << "startingContent"
                                  << QStringList{"startingProgress", "startingTitle", "startingDetail"}
                                  << QStringList{};
        // No ensure call is made for this row, so the engine is never started.
        QTest::newRow("stopped") << QString() << false << "stoppedContent"
                                 << QStringList{"stoppedTitle", "startEngineButton"} << QStringList{};
        QTest::newRow("failed") << QString() << false << "failedContent"
                                << QStringList{"failedTitle", "failedError", "retryButton"}
                                << QStringList{"openInBrowserButton"};
        QTest::newRow("failed, fallback")
            << QString() << true << "failedContent" << QStringList{"retryButton", "openInBrowserButton"}
            << QStringList{};
    }

    void contentFollowsEngineState() {
        QFETCH(QString, script);
        QFETCH(bool, fallback);
        QFETCH(QString, content);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        setFallbackEnvironment(fallback);
        ScriptedEngine engine(script);
        engine.service().setLaunchWaitSeconds(30);
        // Drives the engine into the row's state before the view exists: ensure(15) starts it with
        // a limit of 15, ensureEngineRunning(30) on the silent script leaves it starting, and
        // ensure(0) fails at once.
        if (content == "runningContent")
            engine.ensure(15);
        else if (content == "startingContent")
            engine.service().ensureEngineRunning(30); // left waiting
        else if (content == "failedContent")
            engine.ensure(0);

        WebViews webViews;
        EngineContainerView view(engine.service(), webViews.factory());
        view.resize(1040, 680);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* shown = view.findChild<QWidget*>(content);
        QVERIFY2(shown, qPrintable(content));
        // Exactly one direct child whose name ends in Content may exist, hidden or not, so no
        // earlier content may linger beside the current one.
        QCOMPARE(
            view.findChildren<QWidget*>(QRegularExpression("Content$"), Qt::FindDirectChildrenOnly).size(),
            1);
        for (const QString& name : visible)
            QVERIFY2(shows(&view, name), qPrintable(name));
        for (const QString& name : hidden)
            QVERIFY2(!shows(&view, name), qPrintable(name));

        if (content == "runningContent") {
            // In the running state exactly one page view is made, for the engine's web address.
            QCOMPARE(webViews.made, 1);
            QCOMPARE(webViews.lastURL, engine.service().webURL());
        } else if (content == "startingContent") {
            QCOMPARE(textOf(&view, "startingTitle"), QString("Backup service is starting."));
            QCOMPARE(textOf(&view, "startingDetail"), QString("Preparing local backup services."));
        } else if (content == "stoppedContent") {
            QCOMPARE(textOf(&view, "stoppedTitle"), QString("Backup service is stopped."));
        } else if (content == "failedContent") {
            QCOMPARE(textOf(&view, "failedTitle"), QString("Backup service could not be started."));
            // The failed text is the service's user message, not the raw error.
            QCOMPARE(textOf(&view, "failedError"), PythonService::userMessage());
        }
    }

    void openInBrowserOpensTheEngineAddress() {
        setFallbackEnvironment(true);
        QList<QUrl> opened;
        // The recording opener means nothing is really opened; it is reset before the comparison,
        // so a failing QCOMPARE does not leave it installed.
        Workspace::setOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        ScriptedEngine engine;
        engine.ensure(0);
        EngineContainerView view(engine.service(), WebViews().factory());
        view.show();
        QTest::mouseClick(view.findChild<QPushButton*>("openInBrowserButton"), Qt::LeftButton);
        Workspace::setOpener({});
        QCOMPARE(opened, QList<QUrl>{engine.service().webURL()});
    }

    void fallbackSwitchIsReadAgainWhenDefaultsChange() {
        ScriptedEngine engine;
        engine.ensure(0);
        EngineContainerView view(engine.service(), WebViews().factory());
        view.show();
        QVERIFY(!shows(&view, "openInBrowserButton"));
        // Changing the default updates the shown view at once, with no change of the engine's
        // state.
        UserDefaults::standard().setValue(DefaultsKey::showBrowserFallback, true);
        QVERIFY(shows(&view, "openInBrowserButton"));
        UserDefaults::standard().setValue(DefaultsKey::showBrowserFallback, false);
        QVERIFY(!shows(&view, "openInBrowserButton"));
    }

    void reloadBuildsTheWebViewAnew() {
        ScriptedEngine engine(ScriptedEngine::servingScript());
        engine.ensure(15);
        WebViews webViews;
        EngineContainerView view(engine.service(), webViews.factory());
        view.show();
        auto* reloadable = view.findChild<ReloadableMainWebView*>();
        QVERIFY(reloadable);
        // Reload must replace the view: the QPointer to the first becomes null once it is deleted,
        // a new view exists, the reload id changes and the factory count reaches two.
        const QUuid firstID = reloadable->reloadID();
        QPointer<QWidget> first = reloadable->webView();
        QTest::mouseClick(view.findChild<QPushButton*>("reloadButton"), Qt::LeftButton);
        QCOMPARE(webViews.made, 2);
        QVERIFY(!first);
        QVERIFY(reloadable->webView());
        QVERIFY(reloadable->reloadID() != firstID);
        // Any live view answers the notification, wherever it was posted from.
        NotificationCenter::defaultCenter().post(NotificationName::reloadMainWebView);
        // The third view comes from the posted notification alone.
        QCOMPARE(webViews.made, 3);
    }

    void leavingRunningDiscardsTheWebView() {
        ScriptedEngine engine(ScriptedEngine::servingScript());
        engine.ensure(15);
        WebViews webViews;
        EngineContainerView view(engine.service(), webViews.factory());
        view.show();
        QPointer<QWidget> webView = view.findChild<ReloadableMainWebView*>()->webView();
        // Stopping the engine deletes the page view and shows stopped content; a later start makes
        // a second view instead of reusing the first.
        engine.service().stop();
        QVERIFY(!webView);
        QVERIFY(view.findChild<QWidget*>("stoppedContent"));
        engine.ensure(15);
        QCOMPARE(webViews.made, 2);
    }

    void returnPressesStartEngineOnly() {
        // Missing engine script: the launch fails at once, after publishing `starting`.
        ScriptedEngine engine;
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* view = new EngineContainerView(engine.service(), WebViews().factory(), &dialog);
        // A limit of 0.2 keeps the failing launch short.
        view->setEngineTimeoutSeconds(0.2);
        layout->addWidget(view);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* start = dialog.findChild<QPushButton*>("startEngineButton");
        // Start must be the default button and no other may be default or auto-default, since an
        // auto-default button with focus would take Return instead.
        QVERIFY(start->isDefault());
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button != start)
                QVERIFY(!button->isDefault() && !button->autoDefault());
        // The spy is attached before the key; the first signal must carry starting, which is
        // published before the launch fails.
        QSignalSpy states(&engine.service(), &PythonService::stateChanged);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().first().value<EngineState>(), EngineState::starting());
        QTRY_VERIFY(dialog.findChild<QWidget*>("failedContent"));
    }

    void retryStopsThenStartsAgain() {
        ScriptedEngine engine(ScriptedEngine::servingScript());
        engine.ensure(0); // no launch within a zero limit: failed, no process
        EngineContainerView view(engine.service(), WebViews().factory());
        view.show();
        QVERIFY(view.findChild<QWidget*>("failedContent"));
        QStringList shown;
        // Records each state's label in order from the moment Retry is clicked.
        connect(&engine.service(), &PythonService::stateChanged, &view,
                [&shown](const EngineState& state) { shown << state.label(); });
        QTest::mouseClick(view.findChild<QPushButton*>("retryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QWidget*>("runningContent"), 20000);
        // Only the first two labels are compared: stopped, then starting, whatever follows.
        QCOMPARE(shown.mid(0, 2), (QStringList{"Engine Stopped", "Engine Starting"}));
    }

    void sheetHeaderAndClose() {
        ScriptedEngine engine;
        QWidget window;
        window.resize(1200, 800);
        window.show();
        auto* sheet = new LegacyDashboardSheet(engine.service(), WebViews().factory(), &window);
        sheet->setEngineTimeoutSeconds(0.2);
        // The minimum size and the header texts are checked before the sheet is ever opened.
        QCOMPARE(sheet->minimumSize(), QSize(1040, 720));
        QCOMPARE(textOf(sheet, "legacyDashboardTitle"), QString("Legacy Dashboard"));
        QCOMPARE(textOf(sheet, "legacyDashboardSubtitle"), QString("Existing local dashboard fallback."));
        QSignalSpy finished(sheet, &QDialog::finished);
        // open() shows the sheet window-modal over its parent and returns at once, unlike exec().
        sheet->open();
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QTest::mouseClick(sheet->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        // One click of Close finishes the dialog exactly once and hides it.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!sheet->isVisible());

        // From the keyboard; and every node a screen reader reaches says what it is.
        sheet->open();
        QVERIFY(KeyboardInput::activate(sheet));
        AccessibleTree::verifyReadable(sheet);
        // Escape is sent to the sheet's window handle and must finish it a second time.
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        QCOMPARE(finished.size(), 2);
        QVERIFY(!sheet->isVisible());
    }

    // The real engine stand-in and the real web view.
    void openingStartsTheEngineAndLoadsItsPage() {
        TestEnvironment environment;
        environment.installResources();
        PythonService service(environment.resourcesDir(), ScriptedEngine().port());
        QStringList shown;
        QWidget window;
        window.resize(1200, 800);
        window.show();
        auto* sheet = new LegacyDashboardSheet(service, MainWebViewLoader::factory(), &window);
        // On every state change the names of all content present are recorded, so the sequence
        // below also shows that each state had only its own content.
        connect(&service, &PythonService::stateChanged, sheet, [&shown, sheet] {
            for (QWidget* content :
                 sheet->container()->findChildren<QWidget*>(QRegularExpression("Content$")))
                shown << content->objectName();
        });
        // The content shown before any state change is recorded first.
        shown << sheet->container()
                     ->findChildren<QWidget*>(QRegularExpression("Content$"))
                     .first()
                     ->objectName();
        // GL sharing is set up by the first web view, not by the application's start.
        QVERIFY(!QOpenGLContext::globalShareContext());
        // The first open prints no warning of Qt's (an attribute set too late would).
        const QStringList warnings = qtWarningsDuring([&] {
            // The waits run inside the lambda so that any warning printed while the page loads is
            // caught.
            sheet->open();
            QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("runningContent"), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(MainWebViewLoader::isLoaded(), 30000);
        });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        // Repeated after the lambda because a failed QTRY inside it returns only from the lambda,
        // not from the test.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("runningContent"), 20000);
        // Stopped, starting and running in that order: one name for the first content and one for
        // each state change.
        QCOMPARE(shown, (QStringList{"stoppedContent", "startingContent", "runningContent"}));
        QWidget* webView = sheet->findChild<ReloadableMainWebView*>()->webView();
        QTRY_COMPARE_WITH_TIMEOUT(webView->property("title").toString(), QString("KOLVANE Project Backup"),
                                  30000);
        QVERIFY(MainWebViewLoader::isLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(showsAPicture(webView->findChild<QWidget*>("mainWebView")), 10000);
        // The global share context exists once the first real web view has been made.
        QVERIFY(QOpenGLContext::globalShareContext());
        // Deleting the sheet deletes its page view with it; the engine keeps running for the next
        // part.
        delete sheet;

        // Opened again while the engine runs: the module is in place, so the page view is made
        // with the sheet.
        sheet = new LegacyDashboardSheet(service, MainWebViewLoader::factory(), &window);
        sheet->open();
        // With the module loaded, the page view is already named mainWebView right after open.
        webView = sheet->findChild<ReloadableMainWebView*>()->webView();
        QCOMPARE(webView->objectName(), QString("mainWebView"));
        QTRY_COMPARE_WITH_TIMEOUT(webView->property("title").toString(), QString("KOLVANE Project Backup"),
                                  30000);
        // Once a client of assistive technology is active, the page's controls reach it by name,
        // without any start flag of the renderer.
        QAccessible::setActive(true);
        // Polls up to 20 seconds for an editable text named Backup Time inside the page; Frequency
        // is then expected without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(AccessibleTree::find(webView, "Backup Time", QAccessible::EditableText),
                                 20000);
        QVERIFY(AccessibleTree::find(webView, "Frequency"));
        QTRY_VERIFY_WITH_TIMEOUT(showsAPicture(webView), 10000);

        // And in a second window beside the first.
        QWidget second;
        second.resize(1200, 800);
        second.show();
        auto* other = new LegacyDashboardSheet(service, MainWebViewLoader::factory(), &second);
        other->open();
        QWidget* otherView = other->findChild<ReloadableMainWebView*>()->webView();
        QTRY_COMPARE_WITH_TIMEOUT(otherView->property("title").toString(), QString("KOLVANE Project Backup"),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(showsAPicture(otherView), 10000);
        // The first sheet's page must still draw while the second sheet's page is shown.
        QTRY_VERIFY_WITH_TIMEOUT(showsAPicture(webView), 10000);
        delete other;
        delete sheet;
        // Stops the engine the service started.
        service.stop();
    }

    // With keys from the X server, with or without a window manager (the second run of this test
    // starts one): Tab goes round the sheet over the engine's page, and every stop, the sheet's
    // buttons and the page's controls alike, changes what is drawn around it and is announced
    // with a name and a role (never as a nameless filler).
    void everyTabStopShowsItsFocus() {
        SKIP_WITHOUT_WINDOW_SYSTEM_KEYS();
        // The page's controls at fixed places, so that their surroundings can be looked at.
        ScriptedEngine engine(ScriptedEngine::servingScript(QStringLiteral(
            "<html><head><title>Keys</title>"
            "<style>button,input{position:absolute;top:30px;height:24px;margin:0}</style></head>"
            "<body><button style='left:30px;width:80px'>Save</button>"
            "<input type=checkbox aria-label=confirm style='left:160px;width:24px'>"
            "<input aria-label='Backup Time' value=02:00 style='left:240px;width:120px'></body></html>")));
        QWidget window;
        QPointer<LegacyDashboardSheet> sheet = sheetOver(window, engine.service());
        sheet->open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("mainWebView"), 30000);
        QWidget* webView = sheet->findChild<QWidget*>("mainWebView");
        QTRY_COMPARE_WITH_TIMEOUT(webView->property("title").toString(), QString("Keys"), 30000);
        // The sheet gets focus through the window system, so the keys pressed below reach it.
        QVERIFY(WindowSystemKeys::focus(sheet));
        auto* close = sheet->findChild<QPushButton*>("closeButton");
        auto* reload = sheet->findChild<QPushButton*>("reloadButton");
        // Starting on Close, the first Tab reaches Reload and the last goes round to Close again.
        close->setFocus(Qt::OtherFocusReason);
        const auto inSheet = [&](QWidget* widget) {
            return QRect(widget->mapTo(sheet, QPoint()), widget->size());
        };
        // The page-relative control positions are offset by the page's place within the sheet.
        const QPoint page = webView->mapTo(sheet, QPoint());
        struct Stop {
            QString name;
            QRect area;
        };
        // Each stop pairs the expected announcement, name and numeric role, with the area whose
        // pixels must change; the page's three controls are expected to announce the same name and
        // role.
        const QList<Stop> stops{{"Reload role 43", inSheet(reload)},
                                {"Legacy Dashboard role 15", QRect(page + QPoint(30, 30), QSize(80, 24))},
                                {"Legacy Dashboard role 15", QRect(page + QPoint(160, 30), QSize(24, 24))},
                                {"Legacy Dashboard role 15", QRect(page + QPoint(240, 30), QSize(120, 24))},
                                {"Close role 43", inSheet(close)}};
        for (const Stop& stop : stops) {
            // The screen is captured before each Tab, so the comparison sees only what that key
            // changed.
            const QImage before = onScreen(sheet);
            QVERIFY(WindowSystemKeys::press(sheet, "Tab"));
            QTRY_COMPARE(announced(sheet), stop.name);
            QVERIFY2(redrawn(sheet, before, stop.area),
                     qPrintable(
                         QStringLiteral("no visible focus at %1,%2").arg(stop.area.x()).arg(stop.area.y())));
        }
        // If the sheet has already closed itself, the QPointer is null and delete does nothing.
        delete sheet;
    }

    // A key the X server delivers while the page's field or button has focus reaches the web
    // view's focus proxy first; Escape still closes the sheet.
    void escapeFromInsideThePageClosesTheSheet_data() {
        QTest::addColumn<QString>("element");
        QTest::newRow("field") << QStringLiteral("<input id=target autofocus>");
        QTest::newRow("button") << QStringLiteral("<button id=target autofocus>Save</button>");
    }
    void escapeFromInsideThePageClosesTheSheet() {
        SKIP_WITHOUT_WINDOW_SYSTEM_KEYS();
        QFETCH(QString, element);
        // The row's element has autofocus, with a select after it in the page.
        ScriptedEngine engine(ScriptedEngine::servingScript(
            QStringLiteral("<html><head><title>Keys</title></head><body>%1<select><option>a</option>"
                           "</select></body></html>")
                .arg(element)));
        QWidget window;
        QPointer<LegacyDashboardSheet> sheet = sheetOver(window, engine.service());
        // The spy counts finished; the sheet deletes itself on close, which clears the QPointer
        // checked at the end.
        QSignalSpy finished(sheet.data(), &QDialog::finished);
        sheet->open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("runningContent"), 20000);
        QWidget* webView = sheet->findChild<ReloadableMainWebView*>()->webView();
        QTRY_COMPARE_WITH_TIMEOUT(webView->property("title").toString(), QString("Keys"), 30000);
        QVERIFY(WindowSystemKeys::focus(sheet));
        // The page's own view (made later when its module loads) hands focus to its proxy.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("mainWebView"), 20000);
        // Focus given to the page's view is expected to move to a QQuickWidget, which then takes
        // the key first.
        sheet->findChild<QWidget*>("mainWebView")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->inherits("QQuickWidget"));
        QVERIFY(WindowSystemKeys::press(sheet, "Escape"));
        QTRY_COMPARE(finished.size(), 1);
        // The sheet deleted itself on closing, so the QPointer is now null.
        QTRY_VERIFY(!sheet);
    }
};

int main(int argc, char** argv) {
    // As in the application: the web engine's environment before any thread; GL sharing is set
    // up by the first web view.
    MainWebViewLoader::prepareEnvironment();
    // The application is made only after the environment is prepared; qExec then runs the slots
    // with the command-line arguments.
    QApplication app(argc, argv);
    LegacyDashboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacy_dashboard.moc"
