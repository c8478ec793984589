/*
 * Checks the brand transition screen: how long a transition stays active against its preparation,
 * a newer transition taking over, a debug log written only in developer mode, the logo's drawn
 * mark and resource image, and the activity indicator's pulse. Helpers build timed coroutine
 * preparations, time a transition with a signal spy, and read and count log lines. Before each
 * test, init() deletes the log, points the log at the temporary folder and turns developer mode
 * off. So any test that expects log lines must turn developer mode on itself.
 */
#include "BrandTransition.h"
#include "BrandTransitionActivityIndicator.h"
#include "BrandTransitionDebugLog.h"
#include "BrandTransitionLogo.h"
#include "BrandTransitionView.h"
#include "DeveloperModeSwitch.h"
#include "FileMode.h"
#include "SetupDeveloperMode.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>

namespace {

// Returns a preparation that waits `ms` on a precise single-shot timer and then increments `*ran`
// if given, so a test can count the preparations that finished. The precise timer keeps the wait
// close to `ms`, which the duration bounds depend on.
BrandTransition::Preparation preparationOf(int ms, int* ran = nullptr) {
    return [ms, ran]() -> QCoro::Task<> {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(ms);
        co_await &timer;
        if (ran)
            ++*ran;
    };
}

// How long the transition stays active.
qint64 activeMilliseconds(BrandTransition& transition, BrandTransition::Preparation preparation) {
    // The clock starts before begin(), so the result includes any work begin() does synchronously.
    QElapsedTimer clock;
    clock.start();
    transition.begin(std::move(preparation));
    // Returns -1 when begin() leaves the transition inactive, or when no activeChanged arrives
    // within 20 s. The spy is made after begin(), so it catches only the change that ends the
    // transition.
    if (!transition.isActive())
        return -1;
    QSignalSpy ended(&transition, &BrandTransition::activeChanged);
    if (!ended.wait(20000))
        return -1;
    return clock.elapsed();
}

QStringList logLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An unreadable or missing file gives an empty list, and SkipEmptyParts drops the empty piece
    // after the final newline.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

int countEnding(const QStringList& lines, const QString& message) {
    int count = 0;
    for (const QString& line : lines)
        count += line.endsWith(" ms " + message) ? 1 : 0;
    return count;
}

} // namespace

class BrandTransitionTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole test case; init() clears the log file in it between tests.
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.path() + "/transition.log"; }

private slots:
    void init() {
        QFile::remove(logPath());
        BrandTransitionDebugLog::setLogPathForTesting(logPath());
        setDeveloperMode(false);
    }
    // Resets the developer mode sources so that later test cases in the process do not inherit
    // them.
    void cleanupTestCase() { SetupDeveloperMode::setSources(std::nullopt); }

    void defaults() {
        BrandTransition transition;
        QCOMPARE(transition.minimumDurationMilliseconds(), 600);
        QCOMPARE(BrandTransitionDebugLog::logPath(), logPath());
    }

    // The minimum time runs beside the preparation: the longer of the two decides.
    void durationIsTheLongerOfMinimumAndPreparation_data() {
        QTest::addColumn<int>("preparationMs");
        QTest::addColumn<int>("expectedMs");
        // A 100 ms preparation is outlasted by the 600 ms minimum, so 600 is expected; a 1500 ms
        // one decides by itself.
        QTest::newRow("fast preparation") << 100 << 600;
        QTest::newRow("slow preparation") << 1500 << 1500;
    }

    void durationIsTheLongerOfMinimumAndPreparation() {
        QFETCH(int, preparationMs);
        QFETCH(int, expectedMs);
        BrandTransition transition;
        int ran = 0;
        const qint64 elapsed = activeMilliseconds(transition, preparationOf(preparationMs, &ran));
        QCOMPARE(ran, 1);
        // Allows 400 ms of lateness: for the fast row, elapsed must lie in [600, 1000).
        QVERIFY2(elapsed >= expectedMs && elapsed < expectedMs + 400, qPrintable(QString::number(elapsed)));
    }

    void newerTransitionTakesOver() {
        setDeveloperMode(true);
        BrandTransition transition;
        QSignalSpy changes(&transition, &BrandTransition::activeChanged);
        int ran = 0;
        transition.begin(preparationOf(100, &ran));
        // The first preparation (100 ms) has finished by now, but its minimum time has not, so the
        // second begin() arrives while the first is still active.
        QTest::qWait(200);
        transition.begin(preparationOf(400, &ran));
        QTRY_VERIFY_WITH_TIMEOUT(!transition.isActive(), 5000);
        // The extra wait gives the first transition time to end late, so that a stray end would
        // show in the spy and the log before they are counted.
        QTest::qWait(300);
        // Both preparations ran to their end; only the second transition ended the screen.
        QCOMPARE(ran, 2);
        // One change to active and one back; the takeover adds no change of its own.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(countEnding(logLines(logPath()), "dashboard state shown"), 1);
        QCOMPARE(countEnding(logLines(logPath()), "UI state set to brandTransition"), 2);
    }

    void logWritesOnlyInDeveloperMode() {
        BrandTransitionDebugLog::log("nothing");
        BrandTransitionDebugLog::resetAndLog("nothing");
        BrandTransition transition;
        // A whole transition with developer mode off must leave no file, just like the direct log
        // calls above.
        activeMilliseconds(transition, preparationOf(0));
        QVERIFY(!QFile::exists(logPath()));

        setDeveloperMode(true);
        BrandTransitionDebugLog::resetAndLog("Button clicked");
        BrandTransitionDebugLog::log("second");
        QVERIFY(QFile::exists(logPath()));
        // Expects read and write for the owner only.
        QCOMPARE(fileMode(logPath()), 0600);
        const QStringList lines = logLines(logPath());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression(R"(^\[BrandTransitionDebug\] \+\d+\.\d ms Button clicked$)")
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        // A reset empties the file and restarts the clock.
        BrandTransitionDebugLog::resetAndLog("again");
        QCOMPARE(logLines(logPath()).size(), 1);
        // After the reset the first line's time starts again at "+0.".
        QVERIFY(logLines(logPath()).first().startsWith("[BrandTransitionDebug] +0."));
    }

    void logNeverFollowsALink() {
        setDeveloperMode(true);
        const QString target = m_dir.path() + "/target";
        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::WriteOnly));
        targetFile.write("keep\n");
        targetFile.close();
        // The log path is now a link to `target`; logging must leave the target's single line
        // "keep" untouched.
        QVERIFY(QFile::link(target, logPath()));
        BrandTransitionDebugLog::resetAndLog("planted");
        BrandTransitionDebugLog::log("planted");
        QCOMPARE(logLines(target), QStringList{"keep"});
    }

    void screenLogsItsLife() {
        setDeveloperMode(true);
        BrandTransitionDebugLog::resetAndLog("Button clicked");
        BrandTransitionView view;
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Hiding and showing again must not log a second init or appearance; both counts stay at
        // 1.
        view.hide();
        view.show();
        const QStringList lines = logLines(logPath());
        QCOMPARE(countEnding(lines, "BrandTransitionView init"), 1);
        QCOMPARE(countEnding(lines, "BrandTransitionView appears"), 1);
    }

    void drawnMarkWhenNoLogo() {
        QWidget background;
        // The logo is owned by `background` and deleted with it; an empty image makes it draw its
        // own mark.
        auto& logo = *new BrandTransitionLogo(QImage(), &background);
        QVERIFY(!logo.showsImage());
        QCOMPARE(logo.accessibleName(), QString("ORVELLE LABS"));
        background.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, BrandTransitionView::backgroundColor());
        background.setPalette(palette);
        background.resize(logo.size());
        const QImage image = background.grab().toImage();
        // Three white blades of 54, 42 and 31 points standing on one baseline.
        const int left = (logo.width() - (3 * 15 + 3 * 4 + 26)) / 2;
        for (int blade = 0; blade < 3; ++blade) {
            // Blades stand 19 points apart; sampling 2 points in keeps the probe off a blade's
            // edge.
            const int x = left + blade * 19 + 2;
            const int height = BrandTransitionLogo::bladeHeights[blade];
            // The baseline is at 54, so a blade of height h has its top at 54 - h: 16 below that
            // must be white, 2 above must not be.
            QCOMPARE(QColor(image.pixel(x, 54 - height + 16)), QColor(Qt::white));
            QVERIFY(QColor(image.pixel(x, 54 - height - 2)) != QColor(Qt::white));
        }
        // The word mark has white and blue letters.
        bool blue = false;
        // Searches below the blades, from row 66, for a pixel whose hue is within 4 of the accent
        // and whose blue channel exceeds 240.
        for (int y = 66; y < image.height() && !blue; ++y)
            for (int x = 0; x < image.width() && !blue; ++x)
                blue = qAbs(QColor(image.pixel(x, y)).hue() - BrandTransitionLogo::blueAccent().hue()) < 4 &&
                       QColor(image.pixel(x, y)).blue() > 240;
        QVERIFY(blue);
    }

    void logoImageFromResources() {
        BrandTransitionLogo logo;
        QVERIFY(logo.showsImage()); // the build draws one into the resources folder
        QCOMPARE(logo.size(), QSize(180, 122));
    }

    void dotsPulseUnlessReduceMotion_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }

    void dotsPulseUnlessReduceMotion() {
        QFETCH(bool, reduceMotion);
        // The variable is set only while the indicator is constructed, so the indicator must read
        // it then, and later tests see it unset.
        qputenv("KOLVANE_BACKUP_REDUCE_MOTION", reduceMotion ? "1" : "0");
        BrandTransitionActivityIndicator indicator;
        qunsetenv("KOLVANE_BACKUP_REDUCE_MOTION");
        indicator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&indicator));
        QCOMPARE(indicator.isAnimating(), !reduceMotion);
        if (reduceMotion) {
            for (int index = 0; index < 3; ++index) {
                // With reduced motion, every dot holds scale 1.0 and opacity 0.62.
                QCOMPARE(indicator.dotScale(index), 1.0);
                QCOMPARE(indicator.dotOpacity(index), 0.62);
            }
            return;
        }
        // Small and faint, large and bright after 0.9 s, back after 1.8 s; each dot 0.14 s later.
        QCOMPARE(BrandTransitionActivityIndicator::pulse(0, 0), 0.0);
        QCOMPARE(BrandTransitionActivityIndicator::pulse(0, 899) > 0.99, true);
        QCOMPARE(BrandTransitionActivityIndicator::pulse(0, 1800), 0.0);
        QCOMPARE(BrandTransitionActivityIndicator::pulse(1, 140), 0.0);
        // Dot 2 runs 280 ms behind dot 0, so at 730 ms it matches dot 0 at 450 ms.
        QCOMPARE(BrandTransitionActivityIndicator::pulse(2, 280 + 450),
                 BrandTransitionActivityIndicator::pulse(0, 450));
        QTest::qWait(300);
        // 300 ms into the animation, the first dot's scale and opacity must lie within their pulse
        // ranges.
        QVERIFY(indicator.dotScale(0) > 0.82 && indicator.dotScale(0) <= 1.16);
        QVERIFY(indicator.dotOpacity(0) > 0.36 && indicator.dotOpacity(0) <= 0.9);
    }
};

QTEST_MAIN(BrandTransitionTest)
#include "tst_brand_transition.moc"
