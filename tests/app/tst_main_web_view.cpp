#include "FreePort.h"
#include "MainWebViewLoader.h"
#include "SystemLog.h"
#include "TestEnvironment.h"
#include "Workspace.h"
#include "web/MainWebViewHost.h"

#include <QApplication>
#include <QHash>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <memory>

namespace {

// A small HTTP server in the test process: each path answers with a status and a body, and
// "/hang" accepts and never answers.
class PageServer : public QObject {
public:
    PageServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    QUrl url(const QString& path = "/") const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void page(const QString& path, int status, const QByteArray& body) { m_pages[path] = {status, body}; }
    int requests(const QString& path) const { return m_requests.value(path); }

private:
    void answer(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        ++m_requests[path];
        if (path == "/hang")
            return;
        const auto [status, body] = m_pages.value(path, {404, QByteArray("missing")});
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QHash<QString, std::pair<int, QByteArray>> m_pages;
    QHash<QString, int> m_requests;
};

QString titleOf(QWidget* view) {
    return view->property("title").toString();
}

} // namespace

class MainWebViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<PageServer> m_server;
    QList<QUrl> m_opened;

    std::unique_ptr<QWidget> make(const QUrl& url, int limitMs = 60000) {
        std::unique_ptr<QWidget> view(MainWebViewLoader::factory(limitMs)(url, nullptr));
        view->resize(800, 600);
        view->show();
        return view;
    }

private slots:
    void initTestCase() {
        m_environment = std::make_unique<TestEnvironment>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_environment->root() + "/data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_environment->root() + "/cache"));
        Workspace::setOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void init() {
        m_server = std::make_unique<PageServer>();
        m_opened.clear();
    }
    void cleanupTestCase() { Workspace::setOpener({}); }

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
        QVERIFY(!MainWebViewLoader::isLoaded());
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head>"
                       "<body style='margin:0;background:#ff0000'></body></html>");
        for (int round = 0; round < 2; ++round) {
            auto view = make(m_server->url());
            QCOMPARE(view->findChild<QProgressBar*>("mainWebViewLoading") != nullptr, round == 0);
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(view.get()), QString("Engine"), 30000);
            QVERIFY(!view->findChild<QProgressBar*>("mainWebViewLoading"));
            auto* web = qobject_cast<QWebEngineView*>(view.get());
            if (!web)
                web = view->findChild<QWebEngineView*>();
            QVERIFY(web);
            QTRY_COMPARE_WITH_TIMEOUT(web->grab().toImage().pixelColor(400, 300), QColor(Qt::red), 10000);
        }
        QVERIFY(MainWebViewLoader::isLoaded());
    }

    void loadsThePage() {
        m_server->page("/", 200, "<html><head><title>Engine</title></head><body>x</body></html>");
        auto view = make(m_server->url());
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(view.get()), QString("Engine"), 30000);
    }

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
        auto view = make(url, 800);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("[MainWebView]") > 0, 20000);
        QVERIFY2(log.lines().last().startsWith(prefix), qPrintable(log.lines().join('\n')));
        QCOMPARE(log.count("[MainWebView]"), 1);
    }

    void otherAddressesOpenInTheBrowser() {
        m_server->page("/", 200,
                       "<html><head><title>Engine</title></head><body>"
                       "<a id='away' href='https://www.example.com/help'>help</a>"
                       "<a id='home' href='/next'>next</a></body></html>");
        m_server->page("/next", 200, "<html><head><title>Next</title></head></html>");
        auto view = make(m_server->url());
        auto* web = qobject_cast<QWebEngineView*>(view.get());
        QVERIFY(web);
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Engine"), 30000);
        web->page()->runJavaScript("document.getElementById('away').click()");
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl("https://www.example.com/help")}, 10000);
        web->page()->runJavaScript("window.open('https://www.example.com/window')");
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 10000);
        QCOMPARE(m_opened.last(), QUrl("https://www.example.com/window"));
        QCOMPARE(web->url(), m_server->url());
        // The engine's own pages stay in the view.
        web->page()->runJavaScript("document.getElementById('home').click()");
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QString("Next"), 10000);
        QCOMPARE(m_opened.size(), 2);
    }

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
    MainWebViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_web_view.moc"
