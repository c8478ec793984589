/*
 * Tests four shared helpers, each through a small injected seam. The developer-mode rows feed
 * fixed environment, argument and stored values through `Sources` closures, then compare
 * `isEnabled` with the expected answer. `BackgroundWork` is checked for running off the main
 * thread, and for its guarded forms giving an empty result when a generation is superseded or the
 * owner is gone. The last test dispatches `ApplicationActions` by name with and without a handler
 * installed.
 */
#include "ApplicationActions.h"
#include "BackgroundWork.h"
#include "SetupDeveloperMode.h"
#include "SharedNames.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QThread>

namespace {
// Each closure captures its value by copy, so every call returns the same value the row supplied.
SetupDeveloperMode::Sources sources(std::optional<QString> environment, QStringList arguments,
                                    QVariant stored) {
    return {[=] { return environment; }, [=] { return arguments; },
            [=] {
                return stored;
            }};
}

// Blocks until the coroutine finishes, so plain synchronous test code can check a task's result.
template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
} // namespace

class SharedSeamsTest : public QObject {
    Q_OBJECT
private slots:
    void developerMode_data() {
        QTest::addColumn<QVariant>("environment"); // invalid = unset
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        const QString app = QStringLiteral("/usr/bin/app");
        const QString name = QStringLiteral("KOLVANE_BACKUP_DEVELOPER_MODE");
        QTest::newRow("nothing") << QVariant() << QStringList{app} << QVariant() << false;
        // Surrounding whitespace and letter case are ignored, so "  YES \n" counts as a true word.
        QTest::newRow("env YES with blanks")
            << QVariant(QStringLiteral("  YES \n")) << QStringList{app} << QVariant() << true;
        // Only whole words from the accepted set enable; "enable" on the next row does not.
        for (const char* word : {"1", "true", "yes", "on", "enabled", "Enabled", "ON"})
            QTest::addRow("env word %s", word)
                << QVariant(QString::fromLatin1(word)) << QStringList{app} << QVariant() << true;
        QTest::newRow("env off word")
            << QVariant(QStringLiteral("enable")) << QStringList{app} << QVariant() << false;
        // An empty environment value is distinct from an unset one, but neither enables.
        QTest::newRow("env empty") << QVariant(QString()) << QStringList{app} << QVariant() << false;
        // "0" in the environment does not disable outright: the argument, or failing that the
        // stored value, still decides.
        QTest::newRow("env 0 falls through to argument")
            << QVariant(QStringLiteral("0")) << QStringList{app, name + QStringLiteral("=on")} << QVariant()
            << true;
        QTest::newRow("env 0 falls through to default")
            << QVariant(QStringLiteral("0")) << QStringList{app} << QVariant(QStringLiteral("1")) << true;
        // A non-true argument value ends the argument search, so the later "=1" form is never
        // read.
        QTest::newRow("dash form NO decides, later form ignored")
            << QVariant()
            << QStringList{app, QLatin1Char('-') + name, QStringLiteral("NO"), name + QStringLiteral("=1")}
            << QVariant() << false;
        // The stored value can still enable after an argument said NO.
        QTest::newRow("dash form NO, default consulted")
            << QVariant() << QStringList{app, QLatin1Char('-') + name, QStringLiteral("NO")}
            << QVariant(QStringLiteral("yes")) << true;
        // A flag with no value after it counts as enabled.
        QTest::newRow("double dash last argument")
            << QVariant() << QStringList{app, QStringLiteral("--") + name} << QVariant() << true;
        // A following word that starts with a dash does not enable, while a plain "yes" after the
        // bare name does.
        QTest::newRow("bare name followed by dash word")
            << QVariant() << QStringList{app, name, QStringLiteral("-true")} << QVariant() << false;
        QTest::newRow("bare name followed by yes")
            << QVariant() << QStringList{app, name, QStringLiteral("yes")} << QVariant() << true;
        // An explicit "=" with nothing after it is not the same as a missing value and stays off.
        QTest::newRow("equals with nothing")
            << QVariant() << QStringList{app, QStringLiteral("--") + name + QLatin1Char('=')} << QVariant()
            << false;
        // The text after "=" is trimmed before matching.
        QTest::newRow("single dash equals true")
            << QVariant() << QStringList{app, QLatin1Char('-') + name + QStringLiteral("= true ")}
            << QVariant() << true;
        QTest::newRow("other argument only")
            << QVariant() << QStringList{app, QStringLiteral("--verbose")} << QVariant() << false;
        // Stored text is matched without regard to case.
        QTest::newRow("default text Enabled")
            << QVariant() << QStringList{app} << QVariant(QStringLiteral("eNaBlEd")) << true;
        QTest::newRow("default number 1") << QVariant() << QStringList{app} << QVariant(1) << true;
        QTest::newRow("default number 0") << QVariant() << QStringList{app} << QVariant(0) << false;
        QTest::newRow("default bool true") << QVariant() << QStringList{app} << QVariant(true) << true;
        // Stored values other than text, numbers and booleans never enable, even a list holding
        // "1".
        QTest::newRow("default date")
            << QVariant() << QStringList{app} << QVariant(QDateTime::currentDateTime()) << false;
        QTest::newRow("default list")
            << QVariant() << QStringList{app} << QVariant(QStringList{QStringLiteral("1")}) << false;
    }
    void developerMode() {
        QFETCH(QVariant, environment);
        QFETCH(QStringList, arguments);
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        // An invalid variant becomes nullopt, so "unset" and the empty string from the "env empty"
        // row reach the code differently.
        const std::optional<QString> env =
            environment.isValid() ? std::optional(environment.toString()) : std::nullopt;
        QCOMPARE(SetupDeveloperMode::isEnabled(sources(env, arguments, stored)), enabled);
    }

    // The stored closure captures the local by reference, so the second call sees the change only
    // if `isEnabled` reads the source each time rather than caching it.
    void developerModeReadsOverrideAfresh() {
        QVariant stored;
        SetupDeveloperMode::setSources(SetupDeveloperMode::Sources{[] { return std::nullopt; },
                                                                   [] { return QStringList(); },
                                                                   [&] {
                                                                       return stored;
                                                                   }});
        QVERIFY(!SetupDeveloperMode::isEnabled());
        stored = QStringLiteral("on");
        QVERIFY(SetupDeveloperMode::isEnabled());
        // Clears the injected sources before the local `stored` they reference goes away, so later
        // tests don't reach it.
        SetupDeveloperMode::setSources(std::nullopt);
    }

    void backgroundWorkRunsOffThreadAndResumesOnMain() {
        QThread* main = QThread::currentThread();
        QThread* worker = nullptr;
        const int value = await(BackgroundWork::run([&worker] {
            worker = QThread::currentThread();
            return 42;
        }));
        QCOMPARE(value, 42);
        // The callable must have run on another thread, yet the awaiting code is back on the main
        // thread afterwards.
        QVERIFY(worker != main);
        QCOMPARE(QThread::currentThread(), main);
    }

    void backgroundWorkGuards() {
        // A superseded generation and a destroyed owner both give no result.
        auto owner = std::make_unique<QObject>();
        WorkGeneration generation;
        // The token marks this generation; work started under it counts only while it is still
        // current.
        const quint64 token = generation.begin();
        auto superseded = [&]() -> QCoro::Task<bool> {
            auto task = BackgroundWork::runGuarded(owner.get(), &generation, token, [] {
                // The 50 ms sleep keeps the work running while the generation is advanced below.
                QThread::msleep(50);
                return 1;
            });
            // Starting a new generation before awaiting makes the pending result stale, so it
            // arrives empty even though the work completed.
            generation.begin();
            co_return !(co_await std::move(task)).has_value();
        };
        QVERIFY(await(superseded()));

        auto abandoned = [&]() -> QCoro::Task<bool> {
            auto task = BackgroundWork::runGuarded(owner.get(), [] { QThread::msleep(50); });
            // Destroying the owner while the work sleeps must also yield an empty result.
            owner.reset();
            co_return !(co_await std::move(task)).has_value();
        };
        QVERIFY(await(abandoned()));

        // With a live owner and no generation, the value comes through.
        QObject alive;
        const auto current = await(BackgroundWork::runGuarded(&alive, [] { return QStringLiteral("done"); }));
        QVERIFY(current.has_value());
        QCOMPARE(*current, QStringLiteral("done"));
    }

    void applicationActionsByName() {
        int opened = 0;
        // `send` reports false while no handler is installed for the name.
        QVERIFY(!ApplicationActions::send(ApplicationActionName::showPreferencesWindow));
        ApplicationActions::install(ApplicationActionName::showPreferencesWindow, [&] { ++opened; });
        // The plain string form, with its trailing colon, reaches the handler installed under the
        // action name.
        QVERIFY(ApplicationActions::send(QStringLiteral("showPreferencesWindow:")));
        QCOMPARE(opened, 1);
        // Installing an empty function removes the handler, so `send` fails again.
        ApplicationActions::install(ApplicationActionName::showPreferencesWindow, {});
        QVERIFY(!ApplicationActions::send(ApplicationActionName::showPreferencesWindow));
    }
};

QTEST_GUILESS_MAIN(SharedSeamsTest)
#include "tst_shared_seams.moc"
