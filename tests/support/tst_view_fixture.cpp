// The view fixture end to end: the store reads the libraries it writes, the engine host brings
// the real engine up on the fixture's port, and a backup through the store lands a file.
#include "ViewFixture.h"

#include <QCoroTask>
#include <QDir>
#include <QTest>

class ViewFixtureTest : public QObject {
    Q_OBJECT

private slots:
    void backupThroughTheStoreLandsAFile() {
        // The fixture starts with one database, alpha_library; isReady must hold before anything
        // else runs, and errorText gives the reason when it does not.
        ViewFixture fixture({.databases = {"alpha_library"}});
        QVERIFY2(fixture.isReady(), qPrintable(fixture.errorText()));
        QVERIFY(fixture.cluster().psql("alpha_library", "CREATE TABLE marker AS SELECT 1 AS id"));
        // A second database is created after start-up, with a space in its name, so the store also
        // has to carry a name that is not a plain identifier.
        QVERIFY(fixture.createDatabase("beta library"));
        const QString alphaFolder = fixture.addLibrary("alpha_library");
        QVERIFY(!alphaFolder.isEmpty());
        QVERIFY(!fixture.addLibrary("beta library").isEmpty());

        // The store is reloaded only after both addLibrary calls, so it reads the libraries the
        // fixture wrote; the checks below expect them in the order they were added, each with the
        // folder addLibrary returned.
        fixture.reloadStore();
        NativeDashboardStore& store = fixture.store();
        QCOMPARE(store.libraries().size(), 2);
        QCOMPARE(store.libraries().at(0).name, QStringLiteral("alpha_library"));
        QCOMPARE(store.libraries().at(0).backupDestination, alphaFolder);
        QCOMPARE(store.libraries().at(1).name, QStringLiteral("beta library"));

        // An invalid URL means the engine did not come up, and lastTechnicalError then says why.
        const QUrl url = fixture.startEngine();
        QVERIFY2(url.isValid(), qPrintable(fixture.pythonService().lastTechnicalError()));
        QCOMPARE(url.port(), fixture.enginePort());
        QCOMPARE(fixture.pythonService().state(), EngineState::running());

        // waitFor blocks until the backup task finishes. A good backup leaves exactly one
        // non-empty alpha_library_* file in the library's folder and one history entry.
        QVERIFY(
            QCoro::waitFor(store.backupNow(store.libraries().at(0), url, fixture.pythonService().state())));
        const QStringList files = QDir(alphaFolder).entryList({"alpha_library_*"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(QFileInfo(alphaFolder + '/' + files.first()).size() > 0);
        QCOMPARE(store.libraries().at(0).backupHistory.size(), 1);
    }

    void withoutAClusterTheEngineStillRuns() {
        // With no cluster and no databases, writeConfiguration writes the configuration directly
        // before the reload. The store must come back with no libraries, and the engine must still
        // start.
        ViewFixture fixture({.databases = {}, .startCluster = false});
        QVERIFY(fixture.isReady());
        QVERIFY(fixture.writeConfiguration());
        fixture.reloadStore();
        QVERIFY(fixture.store().libraries().isEmpty());
        QVERIFY(fixture.startEngine().isValid());
    }
};

QTEST_GUILESS_MAIN(ViewFixtureTest)
#include "tst_view_fixture.moc"
