// A library card on its own: badges, metrics, the backup history and its rows, and the remove
// confirmation, over backup files in a temporary folder.
#include "DisclosureGroup.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "KeyboardInput.h"
#include "NativeBackupFileRow.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardMetric.h"
#include "NativeProjectLibraryCard.h"
#include "Workspace.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test builds its own card through makeCard, whose three callbacks only bump counters, while
// init swaps the workspace revealer for one that records paths, so every user action can be
// checked by reading fields rather than by watching side effects.
class LibraryCardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // How many times each card callback ran; init zeroes all three before every test function.
    int m_backupNow = 0;
    int m_edit = 0;
    int m_remove = 0;
    // Paths handed to the revealer, in call order, so a repeated reveal of the same file appears
    // twice.
    QStringList m_revealed;

    // Writes 1500 bytes under the temporary folder and returns a record whose size matches what
    // was written and whose modification time is read back from disk.
    NativeBackupFile writeFile(const QString& name) {
        const QString path = m_folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(1500, 'x'));
        // Closing flushes the buffered write before QFileInfo reads the timestamp, so modifiedAt
        // reflects the written content.
        file.close();
        NativeBackupFile backup;
        // A fresh id per call, so writing the same name twice (alpha_library_1 in
        // expandedHistoryFollowsNewFilesInPlace) still yields two distinct records.
        backup.id = QUuid::createUuid();
        backup.folder = m_folder.path();
        backup.name = name;
        backup.sizeBytes = 1500;
        backup.modifiedAt = QFileInfo(path).lastModified();
        return backup;
    }
    // Fixed library at index 3 backed up into the temporary folder; each listed name becomes a
    // real file and a history entry, in the order given.
    NativeProjectLibrary library(const QStringList& files = {}, bool automation = true) {
        NativeProjectLibrary value;
        value.index = 3;
        value.name = QStringLiteral("alpha_library");
        value.backupDestination = m_folder.path();
        value.backupTime = QStringLiteral("02:00");
        value.isAutomationEnabled = automation;
        for (const QString& name : files)
            value.backupHistory.append(writeFile(name));
        return value;
    }
    // The card is sized and shown because the tests compare widget positions and isVisible, which
    // is false while any ancestor is hidden.
    std::unique_ptr<NativeProjectLibraryCard> makeCard(const NativeProjectLibrary& value,
                                                       bool running = false) {
        auto card = std::make_unique<NativeProjectLibraryCard>(
            value, running, [this] { ++m_backupNow; }, [this] { ++m_edit; }, [this] { ++m_remove; });
        card->resize(1000, 400);
        card->show();
        return card;
    }

private slots:
    // QTest runs init before every test function, so counters, recorded reveals and the revealer
    // start fresh; the revealer reports success for every path.
    void init() {
        m_backupNow = m_edit = m_remove = 0;
        m_revealed.clear();
        Workspace::setRevealer([this](const QString& path) {
            m_revealed.append(path);
            return true;
        });
    }
    // Clears the revealer after each test so no later test reaches this fixture's lambda.
    void cleanup() { Workspace::setRevealer(nullptr); }

    // Automation on must show the success tone, off the neutral tone.
    void automationBadge_data() {
        QTest::addColumn<bool>("automation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<KitTone>("tone");
        QTest::newRow("on") << true << "Automation ON" << KitTone::success;
        QTest::newRow("off") << false << "Automation OFF" << KitTone::neutral;
    }
    void automationBadge() {
        QFETCH(bool, automation);
        QFETCH(QString, text);
        QFETCH(KitTone, tone);
        auto card = makeCard(library({}, automation));
        QCOMPARE(card->automationBadge()->text(), text);
        QCOMPARE(card->automationBadge()->tone(), tone);
        // Among the actions, between Edit and Remove; not beside the status badge.
        const auto x = [&](QWidget* widget) {
            return widget->mapTo(card.get(), QPoint()).x();
        };
        // Together the four checks fix the left-to-right order: status badge, Backup Now, Edit,
        // automation badge, Remove.
        QVERIFY(x(card->editButton()) < x(card->automationBadge()));
        QVERIFY(x(card->automationBadge()) < x(card->removeButton()));
        QVERIFY(x(card->backupNowButton()) < x(card->editButton()));
        QVERIFY(x(card->statusBadge()) < x(card->backupNowButton()));
    }

    void metricsInTheirOrder() {
        NativeProjectLibrary value = library({"alpha_library_1.backup"});
        // 125 seconds must read "2:05 min", that is 2 minutes and 5 seconds; the last duration of
        // 30 is used only once the average is reset.
        value.averageDurationSeconds = 125;
        value.lastDurationSeconds = 30;
        auto card = makeCard(value);
        QStringList titles;
        QStringList values;
        for (NativeDashboardMetric* metric : card->metrics()) {
            titles.append(metric->title());
            values.append(metric->value());
        }
        QCOMPARE(titles, (QStringList{"Last Backup", "Next Backup", "Size", "Estimated Duration",
                                      "Backup Destination", "Backups"}));
        QCOMPARE(values, (QStringList{value.lastBackupDisplay(), value.nextBackupDisplay(),
                                      value.sizeDisplay(), "2:05 min", m_folder.path(), "1"}));
        value.averageDurationSeconds.reset();
        // The second argument is the running flag; metric 3 is Estimated Duration, falling back
        // from the average to the last duration and then to "Not available".
        card->setLibrary(value, false);
        QCOMPARE(card->metrics().at(3)->value(), QStringLiteral("30 sec"));
        value.lastDurationSeconds.reset();
        card->setLibrary(value, false);
        QCOMPARE(card->metrics().at(3)->value(), QStringLiteral("Not available"));
    }

    // Dividers sit only between rows: none for zero or one file, two for three files.
    void historyRowsAndDividers_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("dividers");
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("one") << QStringList{"alpha_library_1.backup"} << 0;
        QTest::newRow("three") << QStringList{"alpha_library_1.backup", "alpha_library_2.backup",
                                              "alpha_library_3.backup"}
                               << 2;
    }
    void historyRowsAndDividers() {
        QFETCH(QStringList, files);
        QFETCH(int, dividers);
        const NativeProjectLibrary value = library(files);
        auto card = makeCard(value);
        NativeDashboardBackupHistoryView* history = card->history();
        // The history starts collapsed, yet its title and the sixth metric ("Backups") already
        // count the files.
        QVERIFY(!history->isExpanded());
        QCOMPARE(history->disclosure()->titleLabel()->text(), value.backupCountLabel());
        QCOMPARE(card->metrics().at(5)->value(), QString::number(files.size()));
        // Rows are checked only after expanding.
        history->setExpanded(true);
        QCOMPARE(history->rows().size(), files.size());
        QCOMPARE(history->dividerCount(), dividers);
        auto* empty = history->findChild<KitLabel*>("noBackupFilesLabel");
        // The empty label is found by object name and shows only when there are no files; its text
        // is checked even while hidden.
        QCOMPARE(empty->isVisible(), files.isEmpty());
        QCOMPARE(empty->text(), QStringLiteral("No backup files found yet."));
        // Rows keep the order of the library's backupHistory.
        for (qsizetype position = 0; position < files.size(); ++position)
            QCOMPARE(history->rows().at(position)->backup().name, files.at(position));
    }

    // Names containing "Error" or "FAILED" must need attention; a plain dated name must not.
    void errorAnalysisForFailedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("attention");
        QTest::newRow("plain") << "alpha_library_20261217.backup" << false;
        QTest::newRow("Error") << "alpha_library_Error.backup" << true;
        QTest::newRow("FAILED") << "alpha_library_FAILED.backup" << true;
    }
    void errorAnalysisForFailedFiles() {
        QFETCH(QString, name);
        QFETCH(bool, attention);
        auto card = makeCard(library({name}));
        card->history()->setExpanded(true);
        NativeBackupFileRow* row = card->history()->rows().first();
        QCOMPARE(row->statusBadge()->text(),
                 attention ? QStringLiteral("Needs Attention") : QStringLiteral("Available"));
        QCOMPARE(row->statusBadge()->tone(), attention ? KitTone::attention : KitTone::success);
        QCOMPARE(row->errorAnalysisButton()->isVisible(), attention);
        QVERIFY(row->showInFinderButton()->isEnabled());
        QCOMPARE(row->showInFinderButton()->toolTip(), QStringLiteral("Reveal this backup in Files."));
        // Each click, on reveal and on error analysis when shown, reveals the row's own file, so
        // the list holds one or two copies of the same path.
        QTest::mouseClick(row->showInFinderButton(), Qt::LeftButton);
        if (attention)
            QTest::mouseClick(row->errorAnalysisButton(), Qt::LeftButton);
        // QStringList(n, value) builds n copies of value.
        QCOMPARE(m_revealed, QStringList(attention ? 2 : 1, row->backup().path()));
    }

    void deletedFileDisablesBothButtons() {
        auto card = makeCard(library({"alpha_library_error.backup"}));
        card->history()->setExpanded(true);
        NativeBackupFileRow* row = card->history()->rows().first();
        // The file is deleted after the row was built, so the row still points at a path that no
        // longer exists.
        QVERIFY(QFile::remove(row->backup().path()));
        // A click on the stale row finds the file gone: no reveal, both buttons off.
        row->showInFinderButton()->click();
        QVERIFY(m_revealed.isEmpty());
        QVERIFY(!row->showInFinderButton()->isEnabled());
        QVERIFY(!row->errorAnalysisButton()->isEnabled());
        QCOMPARE(row->showInFinderButton()->toolTip(), QStringLiteral("Backup file is not available."));
        // The row stays.
        QCOMPARE(card->history()->rows().size(), 1);
    }

    // The Remove button only opens a confirmation; the remove callback runs only from
    // confirmRemoveButton.
    void removeOnlyThroughTheConfirmation() {
        auto card = makeCard(library());
        QTest::mouseClick(card->removeButton(), Qt::LeftButton);
        QCOMPARE(m_remove, 0);
        QMessageBox* box = card->removeConfirmation();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Remove Project Library?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral(
                     "This will remove the Project Library from KOLVANE Project Backup. Existing backup "
                     "files will not be deleted.\nYour Project Library within the Project Server is not "
                     "affected by this action. You will not lose data; only your backup schedule will be "
                     "deleted."));
        // Exactly two buttons, reached by object name rather than by label.
        QCOMPARE(box->buttons().size(), 2);
        box->findChild<QPushButton*>("cancelButton")->click();
        QCOMPARE(m_remove, 0);
        // Cancel dismisses without calling remove and leaves no confirmation presented.
        QVERIFY(!card->isRemoveConfirmationPresented());

        // A second round must open a confirmation again, showing that cancel did not disable the
        // button.
        QTest::mouseClick(card->removeButton(), Qt::LeftButton);
        QVERIFY(card->isRemoveConfirmationPresented());
        card->removeConfirmation()->findChild<QPushButton*>("confirmRemoveButton")->click();
        QCOMPARE(m_remove, 1);
        QVERIFY(!card->isRemoveConfirmationPresented());
    }

    // Keys reach the alert as they would from the keyboard: through its window to whatever has
    // focus, shortcuts first.
    void removeAlertFromTheKeyboard() {
        auto card = makeCard(library());
        // Opens the alert with Space on the focused Remove button through the card's window, then
        // activates the box's window; an activation failure returns null so the following QVERIFY
        // fails.
        const auto openAlert = [&]() -> QMessageBox* {
            card->removeButton()->setFocus();
            QTest::keyClick(card->windowHandle(), Qt::Key_Space);
            QMessageBox* box = card->removeConfirmation();
            if (box && !KeyboardInput::activate(box))
                return nullptr;
            return box;
        };
        QMessageBox* box = openAlert();
        QVERIFY(box);
        auto* cancel = box->findChild<QPushButton*>("cancelButton");
        auto* remove = box->findChild<QPushButton*>("confirmRemoveButton");
        // Cancel sits left of Remove on screen.
        QVERIFY(cancel->mapToGlobal(QPoint()).x() < remove->mapToGlobal(QPoint()).x());
        QCOMPARE(box->defaultButton(), cancel);
        // Focus arrives only after window activation is processed, hence the polling compare.
        QTRY_COMPARE(box->focusWidget(), cancel);
        // With Remove not auto-default, Return keeps triggering the default Cancel even while
        // Remove has focus, as the last loop checks.
        QVERIFY(!remove->autoDefault());

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // The previous key dismisses the alert, so each pass reopens it unless one is still
            // presented.
            box = card->removeConfirmation() ? card->removeConfirmation() : openAlert();
            QVERIFY(box);
            QTest::keyClick(box->windowHandle(), key);
            QTRY_VERIFY(!card->isRemoveConfirmationPresented());
            QCOMPARE(m_remove, 0);
        }

        // Tab to Remove: Return still cancels; Space on Remove removes.
        for (const auto& [key, removals] : {std::pair{Qt::Key_Return, 0}, std::pair{Qt::Key_Space, 1}}) {
            box = openAlert();
            QVERIFY(box);
            // One Tab from Cancel moves focus to Remove.
            QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
            QTRY_COMPARE(box->focusWidget(), box->findChild<QPushButton*>("confirmRemoveButton"));
            QTest::keyClick(box->windowHandle(), key);
            QTRY_VERIFY(!card->isRemoveConfirmationPresented());
            QCOMPARE(m_remove, removals);
        }
    }

    void buttonsCallTheirActions() {
        auto card = makeCard(library());
        QTest::mouseClick(card->backupNowButton(), Qt::LeftButton);
        QTest::mouseClick(card->editButton(), Qt::LeftButton);
        QCOMPARE(m_backupNow, 1);
        QCOMPARE(m_edit, 1);
        // Feeding the card its own library with running set to true relabels Backup Now, and a
        // click then leaves m_backupNow at 1.
        card->setLibrary(card->library(), true);
        QCOMPARE(card->backupNowButton()->text(), QStringLiteral("Backup Running"));
        QTest::mouseClick(card->backupNowButton(), Qt::LeftButton);
        QCOMPARE(m_backupNow, 1);
        QCOMPARE(card->removeButton()->accessibleName(), QStringLiteral("Remove Project Library"));
        QCOMPARE(card->accessibleName(), QStringLiteral("alpha_library"));
    }

    // New files arrive while the history is expanded: existing row widgets are reused and
    // refilled, not rebuilt.
    void expandedHistoryFollowsNewFilesInPlace() {
        auto card = makeCard(library({"alpha_library_1.backup"}));
        card->history()->setExpanded(true);
        NativeBackupFileRow* first = card->history()->rows().first();
        // alpha_library_2 is listed first, so the old first row must now show it; alpha_library_1
        // is rewritten with a new id.
        NativeProjectLibrary value = library({"alpha_library_2.backup", "alpha_library_1.backup"});
        card->setLibrary(value, false);
        QVERIFY(card->history()->isExpanded());
        QCOMPARE(card->history()->rows().size(), 2);
        QCOMPARE(card->history()->rows().first(), first);
        QCOMPARE(first->backup().name, QStringLiteral("alpha_library_2.backup"));
        QCOMPARE(card->history()->dividerCount(), 1);
        // An empty library drops all dividers and shows the empty label again.
        card->setLibrary(library(), false);
        QCOMPARE(card->history()->dividerCount(), 0);
        QVERIFY(card->history()->findChild<KitLabel*>("noBackupFilesLabel")->isVisible());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, with init and
// cleanup around every one.
QTEST_MAIN(LibraryCardTest)
#include "tst_library_card.moc"
