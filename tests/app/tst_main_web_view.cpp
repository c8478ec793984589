/*
 * Tests the web view made by MainWebViewLoader against PageServer, a small local HTTP server. The
 * tests cover the address rules, the busy indicator of the first load, how load failures are
 * logged, which clicked links and scripts may leave the view, the layout of the engine's rendered
 * page, Escape inside the legacy sheet, and reloads after the renderer is killed. Each test gets a
 * fresh PageServer from init, builds a view with make and waits for the page title. It then checks
 * SystemLogCapture lines and the URLs recorded by the opener installed in initTestCase. Click
 * tests first go through openForClicks, which waits until input reaches the page.
 */
#include "FreePort.h"
#include "KeyboardInput.h"
#include "LegacyDashboardSheet.h"
#include "MainWebViewLoader.h"
#include "ReloadableMainWebView.h"
#include "ScriptedEngine.h"
#include "SystemLog.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "Workspace.h"
#include "web/MainWebViewHost.h"

#include <QApplication>
#include <QHash>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <memory>
#include <optional>

namespace {

// A small HTTP server in the test process: each path answers with a status and a body, and
// "/hang" accepts and never answers.
class PageServer : public QObject {
public:
    // Listening on port 0 lets the system pick a free port, which url reads back. Each accepted
    // socket is answered on its first readyRead, and nothing answers a request before then.
    PageServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued sockets, so the loop drains
            // them all.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    QUrl url(const QString& path = "/") const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Registering a path again replaces its status and body.
    void page(const QString& path, int status, const QByteArray& body) { m_pages[path] = {status, body}; }
    // Counts every request for the path, including "/hang" and unregistered paths; a path never
    // asked for gives 0.
    int requests(const QString& path) const { return m_requests.value(path); }

private:
    // Reads whatever has arrived and takes the second space-separated token of the request line as
    // the path, so "GET /next HTTP/1.1" gives "/next". A query string stays part of that path.
    void answer(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        // Counted before the "/hang" check, so requests("/hang") still rises.
        ++m_requests[path];
        // Nothing is written and the socket stays open, so the client waits until its own time
        // limit runs out.
        if (path == "/hang")
            return;
        // An unregistered path answers 404 with the body "missing".
        const auto [status, body] = m_pages.value(path, {404, QByteArray("missing")});
        // Content-Length comes from the body size, and "Connection: close" keeps the client from
        // reusing the socket for a second request.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // The socket closes once the pending answer has been written.
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QHash<QString, std::pair<int, QByteArray>> m_pages;
    QHash<QString, int> m_requests;
};

// Reads the title through the property system, so it works on whatever widget make returned
// without a cast. A widget without such a property gives an empty string.
QString titleOf(QWidget* view) {
    return view->property("title").toString();
}

// The web engine drops input that comes before the page is ready for it: clicks the probe
// area, which retitles the page, until a click arrives.
void waitUntilClicksArrive(QWebEngineView* web) {
    // The focus proxy is the child widget that takes the engine's input; clicks are only sent once
    // it is shown.
    QTRY_VERIFY_WITH_TIMEOUT(web->focusProxy() && web->focusProxy()->isVisible(), 10000);
    bool arrived = false;
    // Up to 100 clicks, each followed by a wait of 200 ms, give about 20 s in all.
    for (int attempt = 0; attempt < 100 && !arrived; ++attempt) {
        // The point (50, 250) falls in the probe block of the click-test pages, which spans the
        // heights 200 to 300 in each of them.
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 250));
        arrived = QTest::qWaitFor([web] { return web->title() == QStringLiteral("Ready"); }, 200);
    }
    QVERIFY2(arrived, qPrintable(web->title()));
}

// Scripts of the page that move it away (through the link #away too) or open a window: each is
// refused and logged.
void refusesScriptsLeaving(QWebEngineView* web, const SystemLogCapture& log) {
        // The page must hold a link with the id "away". Each script must add one more refusal line
        // to the log, whatever route it takes out of the view.
        const QStringList scripts{"document.getElementById('away').click()",
                                  "window.location.href = 'https://www.example.com/moved'",
                                  "window.open('https://www.example.com/window')",
                                  "window.location.href = 'mailto:help@example.com'"};
        for (const QString& script : scripts) {
            // The count is taken anew before each script, so every script has to add its own line
            // rather than ride on an earlier one.
            const qsizetype before = log.count("[MainWebView] Link not opened outside the view: ");
            web->page()->runJavaScript(script);
            QTRY_VERIFY_WITH_TIMEOUT(log.count("[MainWebView] Link not opened outside the view: ") > before,
                                     10000);
        }
}

} // namespace

class MainWebViewTest : public QObject {
    Q_OBJECT

private:
    // Its root holds the data and cache directories set in initTestCase.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<PageServer> m_server;
    // Each URL handed to the opener, in order; init empties it before every test.
    QList<QUrl> m_opened;

    // The time limit goes to the factory, and the returned function builds the widget for the URL
    // with no parent. The caller owns the widget, and the fixed 800x600 size makes the tests'
    // click points land on the right elements.
    std::unique_ptr<QWidget> make(const QUrl& url, int limitMs = 60000) {
        std::unique_ptr<QWidget> view(MainWebViewLoader::factory(limitMs)(url, nullptr));
        view->resize(800, 600);
        view->show();
        return view;
    }

    // A view on the server's page, titled "Engine", once clicks reach it; null, with the test
    // failed, when the page or the clicks never arrive.
    QWebEngineView* openForClicks(std::unique_ptr<QWidget>& view) {
        // make is called with its default limit of 60 s.
        view = make(m_server->url());
        auto* web = qobject_cast<QWebEngineView*>(view.get());
        // The cast fails if the widget is not itself a QWebEngineView, and the wait allows 30 s
        // for the title "Engine".
        if (!web || !QTest::qWaitFor([web] { return web->title() == QStringLiteral("Engine"); }, 30000)) {
            // qFail only records the failure, so callers must return when they get null.
            QTest::qFail("the engine's page never showed", __FILE__, __LINE__);
            return nullptr;
        }
        waitUntilClicksArrive(web);
        // A failed QVERIFY inside waitUntilClicksArrive returns only from that function, so the
        // test's failure state is checked here.
        return QTest::currentTestFailed() ? nullptr : web;
    }

private slots:
    // The XDG data and cache directories are pointed under the environment's root. The opener
    // installed here records each URL in m_opened and returns true.
    void initTestCase() {
        m_environment = std::make_unique<TestEnvironment>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_environment->root() + "/data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_environment->root() + "/cache"));
        Workspace::setOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    // A fresh server per test starts with no pages, zero request counts and a new port.
    void init() {
        m_server = std::make_unique<PageServer>();
        m_opened.clear();
    }
    // Clears the opener installed in initTestCase.
    void cleanupTestCase() { Workspace::setOpener({}); }

    // Only the exact scheme, host and port of the base count as the engine's own address.
    // "localhost" is refused even though it names the same machine as 127.0.0.1.
    void engineAddressRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("own");
        QTest::newRow("root") << "http://127.0.0.1:8766" << true;
        QTest::newRow("path and query") << "http://127.0.0.1:8766/?message=Saved" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8767/" << false;
        QTest::newRow("other host") << "http://localhost:8766/" << false;
        QTest::newRow("https") << "https://127.0.0.1:8766/" << false;
        QTest::newRow("web site") << "https://www.example.com/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void engineAddressRule() {
        QFETCH(QString, url);
        QFETCH(bool, own);
        QCOMPARE(isEngineAddress(QUrl(url), QUrl("http://127.0.0.1:8766")), own);
    }

    // The first view of the process loads the web module behind a busy indicator; later views
    // are made at once. Both render.
    void firstViewLoadsTheModuleThenPagesRender() {
        // Test slots run in declaration order, and this is the first one that builds a view, so
        // the module is still unloaded here.
        QVERIFY(!MainWebViewLoader::isLoaded());
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head>"
                       "<body style='margin:0;background:#ff0000'></body></html>");
        // Round 0 expects the progress bar named mainWebViewLoading, and round 1 expects the view
        // to be made without it.
        for (int round = 0; round < 2; ++round) {
            auto view = make(m_server->url());
            QCOMPARE(view->findChild<QProgressBar*>("mainWebViewLoading") != nullptr, round == 0);
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(view.get()), QString("Engine"), 30000);
            QVERIFY(!view->findChild<QProgressBar*>("mainWebViewLoading"));
            // The result may be the web view itself or a widget holding it, so a child is searched
            // when the cast fails.
            auto* web = qobject_cast<QWebEngineView*>(view.get());
            if (!web)
                web = view->findChild<QWebEngineView*>();
            QVERIFY(web);
            // The red pixel in the middle of the 800x600 view shows that the page was painted, not
            // only loaded.
            QTRY_COMPARE_WITH_TIMEOUT(web->grab().toImage().pixelColor(400, 300), QColor(Qt::red), 10000);
        }
        QVERIFY(MainWebViewLoader::isLoaded());
    }

    void loadsThePage() {
        m_server->page("/", 200, "<html><head><title>Engine</title></head><body>x</body></html>");
        auto view = make(m_server->url());
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(view.get()), QString("Engine"), 30000);
    }

    // "refused" uses a free port with nothing listening, so the connection fails before any
    // navigation commits. "/empty" is unregistered and gets the server's 404 page. "/hang"
    // outlasts the limit of 800 ms passed to make.
    void failuresAreLoggedByWhetherTheNavigationCommitted_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("refused") << "refused"
                                 << "[MainWebView] Provisional navigation failed: ";
        QTest::newRow("status without a page") << "/empty"
                                               << "[MainWebView] Navigation failed: ";
        QTest::newRow("no answer within the limit")
            << "/hang"
            << "[MainWebView] Provisional navigation failed: The request timed out.";
    }
    void failuresAreLoggedByWhetherTheNavigationCommitted() {
        QFETCH(QString, target);
        QFETCH(QString, prefix);
        SystemLogCapture log;
        const QUrl url = target == "refused" ? QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()))
                                             : m_server->url(target);
        // The limit of 800 ms is what makes "/hang" time out within the 20 s wait below.
        auto view = make(url, 800);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("[MainWebView]") > 0, 20000);
        QVERIFY2(log.lines().last().startsWith(prefix), qPrintable(log.lines().join('\n')));
        // Each failure must be logged exactly once.
        QCOMPARE(log.count("[MainWebView]"), 1);
    }

    // The scheme is compared without regard to case, so "HTTPS" passes. Only http, https and
    // mailto are openable, and a URL without a scheme is refused.
    void openableOutsideRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << "http://www.example.com/" << true;
        QTest::newRow("https in capitals") << "HTTPS://www.example.com/help" << true;
        QTest::newRow("mailto") << "mailto:help@example.com" << true;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("steam") << "steam://run/1" << false;
        QTest::newRow("custom") << "kvb-custom:do?x=1" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "www.example.com" << false;
    }
    void openableOutsideRule() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableOutside(QUrl(url)), openable);
    }

    // Clicks of the user on links of each scheme: web and mail links go to the desktop, any
    // other scheme is refused and logged (a file link the web engine already refuses itself);
    // the engine's own pages stay in the view.
    void clickedLinksLeaveOnlyForTheWebAndMail_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.example.com/help"
                               << "_self" << true;
        QTest::newRow("http") << "http://www.example.com/"
                              << "_self" << true;
        QTest::newRow("mailto") << "mailto:help@example.com"
                                << "_self" << true;
        QTest::newRow("https in a new window") << "https://www.example.com/window"
                                               << "_blank" << true;
        QTest::newRow("smb") << "smb://server/share"
                             << "_self" << false;
        QTest::newRow("steam") << "steam://run/1"
                               << "_self" << false;
        QTest::newRow("custom scheme") << "kvb-custom:do"
                                       << "_self" << false;
        QTest::newRow("file") << "file:///etc/hostname"
                              << "_self" << false;
        QTest::newRow("smb in a new window") << "smb://server/window"
                                             << "_blank" << false;
    }
    void clickedLinksLeaveOnlyForTheWebAndMail() {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QFETCH(bool, opened);
        // The page stacks three blocks, each 100 px high: the link at 0 to 100, the engine's own
        // link at 100 to 200 and the probe at 200 to 300. These match the click heights 50, 150
        // and 250.
        m_server->page(
            "/", 200,
            "<html><head><title>Engine</title></head><body style='margin:0'>"
            "<a target='" +
                target.toUtf8() + "' href='" + href.toUtf8() +
                "' style='display:block;height:100px'>link</a>"
                "<a href='/next' style='display:block;height:100px'>next</a>"
                "<div style='height:100px' onclick=\"document.title='Ready'\">probe</div></body></html>");
        m_server->page("/next", 200, "<html><head><title>Next</title></head></html>");
        SystemLogCapture log;
        std::unique_ptr<QWidget> view;
        QWebEngineView* web = openForClicks(view);
        if (!web)
            return;
        // Clicks the link under test.
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        if (opened) {
            // Exactly one URL, equal to the link, must reach the opener.
            QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl(href)}, 10000);
            // The view itself must stay on the server's page.
            QCOMPARE(web->url(), m_server->url());
            return;
        }
        // The engine's own link, clicked next, is followed after the refused one was handled.
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 150));
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Next"), 10000);
        QVERIFY(m_opened.isEmpty());
        // A file link is refused by the web engine before the view handles it, so no refusal line
        // is expected for it.
        if (!href.startsWith("file:"))
            QCOMPARE(log.count("[MainWebView] Link not opened outside the view: " + href), 1);
    }

    // A script that moves the page away or opens a window, without a click, opens nothing
    // outside; the engine's own pages stay in the view.
    void scriptsOpenNothingOutside() {
        // There is no probe on this page, because no user click is made at all.
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head><body>"
                       "<a id='away' href='https://www.example.com/help'>help</a>"
                       "<a id='home' href='/next'>next</a></body></html>");
        m_server->page("/next", 200, "<html><head><title>Next</title></head></html>");
        SystemLogCapture log;
        auto view = make(m_server->url());
        auto* web = qobject_cast<QWebEngineView*>(view.get());
        QVERIFY(web);
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Engine"), 30000);
        refusesScriptsLeaving(web, log);
        if (QTest::currentTestFailed())
            return;
        // A script-driven click on the engine's own link is still followed inside the view.
        web->page()->runJavaScript("document.getElementById('home').click()");
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Next"), 10000);
        QCOMPARE(m_opened, QList<QUrl>{});
    }

    // A click answers for the one navigation it starts: once the user's click has moved the
    // page within the engine, a script that moves it away or opens a window, however soon
    // after, opens nothing outside.
    void aClickLetsOnlyItsOwnNavigationLeave() {
        // The "/next" link sits at the height of the first click (50), and the probe sits at 200
        // to 300. The page behind "/next" holds the link with the id "away" that
        // refusesScriptsLeaving needs.
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head><body style='margin:0'>"
                       "<a href='/next' style='display:block;height:100px'>next</a>"
                       "<div style='height:100px'></div>"
                       "<div style='height:100px' onclick=\"document.title='Ready'\">probe</div></body></html>");
        m_server->page("/next", 200,
                       "<html><head><title>Next</title></head><body>"
                       "<a id='away' href='https://www.example.com/help'>help</a></body></html>");
        SystemLogCapture log;
        std::unique_ptr<QWidget> view;
        QWebEngineView* web = openForClicks(view);
        if (!web)
            return;
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Next"), 10000);
        // These scripts run after the click's navigation has already ended.
        refusesScriptsLeaving(web, log);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_opened, QList<QUrl>{});
    }

    // A click that starts no navigation cannot be spent by a script a while later.
    void aClickThatNavigatesNowhereExpires() {
        // Here the probe clicks made by openForClicks are the user clicks, and none of them starts
        // a navigation.
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head><body style='margin:0'>"
                       "<div style='height:200px'></div>"
                       "<div style='height:100px' onclick=\"document.title='Ready'\">probe</div>"
                       "<a id='away' href='https://www.example.com/help'>help</a></body></html>");
        SystemLogCapture log;
        std::unique_ptr<QWidget> view;
        QWebEngineView* web = openForClicks(view);
        if (!web)
            return;
        // Two seconds pass after the last click before any script runs.
        QTest::qWait(2000);
        refusesScriptsLeaving(web, log);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_opened, QList<QUrl>{});
    }

    // The engine's own page with five libraries of long names, paths and texts, at the legacy
    // sheet's smallest width: nothing sticks out sideways, no word is broken inside, each library
    // takes a few lines, and the form controls use the page's font.
    void enginePageAtTheSheetsSmallestSize() {
        QProcess python;
        python.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import contextlib, sys
sys.path.insert(0, sys.argv[1])
from kvb_engine.page import render_dashboard
names = ["Commercial_Spots", "Feature_Film_Production_Library_2026", "Archive_2025",
         "Documentary_Series_Season_3", "Music_Video_Edits"]
class Config:
    path = "/Users/Shared/Quenstead/kolvane_backup_gui_config.json"
    def locked(self):
        return contextlib.nullcontext()
    def read(self):
        return {"libraries": [{"dbname": name,
                               "backup_dir": "/media/DR_BACKUPS/Project Libraries/Feature Film Productions/" + name,
                               "interval_seconds": 604800, "backup_time": "02:00", "enabled": True,
                               "last_backup_status": "failed", "last_backup_status_at": "2026-12-17 02:00:00",
                               "last_backup_finished": "2026-12-16 02:00:41", "last_duration_seconds": 41.5,
                               "last_backup_error": "pg_dump: error: connection to server at 127.0.0.1 failed"}
                              for name in names]}
class Engine:
    config = Config()
    def running_job(self, name):
        return None
sys.stdout.write(render_dashboard(Engine(), {}))
)PY"),
                                                 TestPaths::sourceDir() + QStringLiteral("/engine")});
        // The process must end within 30 s.
        QVERIFY(python.waitForFinished(30000));
        const QByteArray html = python.readAllStandardOutput();
        // When no table came out, Python's error output is shown with the failure.
        QVERIFY2(html.contains("<table"), python.readAllStandardError().constData());
        m_server->page("/", 200, html);
        auto view = make(m_server->url());
        // Resized after being shown, so the page reflows at this size.
        view->resize(1040, 660);
        auto* web = qobject_cast<QWebEngineView*>(view.get());
        QVERIFY(web);
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("KOLVANE Project Backup"), 30000);
        // The page's answer; a page that never answers fails the test instead of reading as 0.
        const auto evaluate = [web](const QString& script) -> std::optional<QVariant> {
            std::optional<QVariant> result;
            web->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
            if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
                return std::nullopt;
            return result;
        };
        const std::optional<QVariant> overflowAnswer =
            evaluate("document.documentElement.scrollWidth - document.documentElement.clientWidth");
        QVERIFY(overflowAnswer);
        const int overflow = overflowAnswer->toInt();
        // scrollWidth minus clientWidth is positive only when the page can scroll sideways. For
        // example, 1060 against 1040 gives 20 and fails the test.
        QVERIFY2(overflow <= 0, qPrintable(QString::number(overflow)));
        // Words run between spaces and the break points after "_" and "/"; one that spans two
        // lines was broken inside.
        const std::optional<QVariant> brokenAnswer = evaluate(R"JS(
            const broken = [];
            for (const cell of document.querySelectorAll('td .v')) {
                const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
                for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                    const re = /[^ ]+/g;
                    for (let m = re.exec(node.data); m; m = re.exec(node.data)) {
                        const range = document.createRange();
                        range.setStart(node, m.index);
                        range.setEnd(node, m.index + m[0].length);
                        const tops = new Set([...range.getClientRects()].map(r => Math.round(r.top)));
                        if (tops.size > 1)
                            broken.push(m[0]);
                    }
                }
            }
            broken)JS");
        // The script collects every run of non-space characters in "td .v" cells whose client
        // rectangles have more than one rounded top, meaning the run was split across lines.
        QVERIFY(brokenAnswer);
        const QStringList broken = brokenAnswer->toStringList();
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(", ")));
        // Each library: its values and its line of actions.
        const std::optional<QVariant> heightsAnswer = evaluate(R"JS(
            [...document.querySelectorAll('tr.actions')].map(
                row => row.getBoundingClientRect().bottom - row.previousElementSibling.getBoundingClientRect().top))JS");
        // Each height runs from the top of a library's values row to the bottom of its actions
        // row, and 110 px is the most allowed.
        QVERIFY(heightsAnswer);
        const QVariantList heights = heightsAnswer->toList();
        QCOMPARE(heights.size(), 5);
        for (const QVariant& height : heights)
            QVERIFY2(height.toDouble() <= 110, qPrintable(height.toString()));
        // Collects the font family of each visible form control.
        const std::optional<QVariant> fontsAnswer = evaluate(R"JS(
            [...document.querySelectorAll('input:not([type=hidden]), select, button')].map(
                control => getComputedStyle(control).fontFamily))JS");
        QVERIFY(fontsAnswer);
        const QStringList fonts = fontsAnswer->toStringList();
        QVERIFY(!fonts.isEmpty());
        const std::optional<QVariant> pageFont = evaluate("getComputedStyle(document.body).fontFamily");
        QVERIFY(pageFont);
        // Duplicates collapse in the sets, so this passes only when every control uses exactly the
        // body's font family.
        QCOMPARE(QSet<QString>(fonts.begin(), fonts.end()), QSet<QString>{pageFont->toString()});
    }

    // Escape closes the Legacy Dashboard sheet even while a field of the page has focus.
    void escapeFromInsideThePageClosesTheSheet() {
        // The served page retitles itself to whatever is typed into its field.
        ScriptedEngine engine(ScriptedEngine::servingScript(
            "<html><head><title>Form</title></head>"
            "<body><input id='f' oninput='document.title=this.value'></body></html>"));
        engine.ensure(20);
        LegacyDashboardSheet sheet(engine.service(), MainWebViewLoader::factory());
        sheet.open();
        QVERIFY(KeyboardInput::activate(&sheet));
        // The sheet makes the ReloadableMainWebView only after opening, so the test waits for it
        // before asking for its inner view.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.findChild<ReloadableMainWebView*>(), 20000);
        auto* web = qobject_cast<QWebEngineView*>(sheet.findChild<ReloadableMainWebView*>()->webView());
        QVERIFY(web);
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Form"), 30000);
        // Focus in the page's field, and keys reach it there (the page shows what was typed as
        // its title).
        QApplication::setActiveWindow(&sheet);
        web->setFocus();
        web->page()->runJavaScript("document.getElementById('f').focus()");
        // Focus may rest on the web view or on its focus proxy.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.focusWidget() && (sheet.focusWidget() == web || sheet.focusWidget() == web->focusProxy()), 10000);
        // Keeps typing "x" until the title changes, up to 50 tries 200 ms apart, because early
        // keys can be dropped.
        for (int attempt = 0; attempt < 50 && web->title() == "Form"; ++attempt) {
            QTest::keyClick(sheet.windowHandle(), 'x');
            QTest::qWait(200);
        }
        // More than one "x" may have arrived, so only the start of the title is checked.
        QVERIFY2(web->title().startsWith('x'), qPrintable(web->title()));
        // Escape is sent to the sheet's window while the page's field holds focus.
        QTest::keyClick(sheet.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet.isVisible());
    }

    // The renderer is killed four times. Only three of the terminations are logged as reloads, so
    // the server sees four requests in all: the first load and three reloads.
    void endedRendererIsReloadedAFewTimesAMinute() {
        m_server->page("/", 200, "<html><head><title>Engine</title></head><body>x</body></html>");
        SystemLogCapture log;
        auto view = make(m_server->url());
        auto* web = qobject_cast<QWebEngineView*>(view.get());
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Engine"), 30000);
        for (int round = 1; round <= 4; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(web->page()->renderProcessPid() > 0, 20000);
            const qint64 pid = web->page()->renderProcessPid();
            ::kill(pid_t(pid), SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(log.count("[MainWebView] Web content process terminated") == round,
                                     20000);
            // Waiting for a new process id makes sure the reload has started before the next kill.
            // After the fourth kill no new renderer is awaited.
            if (round < 4)
                QTRY_VERIFY_WITH_TIMEOUT(
                    web->page()->renderProcessPid() > 0 && web->page()->renderProcessPid() != pid, 20000);
        }
        QCOMPARE(log.count("[MainWebView] Web content process terminated. Reloading."), 3);
        QCOMPARE(m_server->requests("/"), 4);
    }
};

int main(int argc, char** argv) {
    // As in the application, nothing about GL is asked for here (this test links Qt WebEngine
    // itself, whose own start-up then makes the shared context).
    QApplication app(argc, argv);
    // qExec runs the private slots in declaration order, which
    // firstViewLoadsTheModuleThenPagesRender depends on.
    MainWebViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_web_view.moc"
