// The two sheets driven without a mouse: by assistive technology through the accessibility
// interfaces, and by key events alone. What the sheet shows is what the engine saves.
#include "AccessibleTree.h"
#include "KeyboardInput.h"
#include "KitButton.h"
#include "LibrarySheetTestSupport.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDiscoveredProjectLibraryRow.h"
#include "NativeProjectLibraryEditSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What a user sets in the form, and how the saved entry must read.
struct Entry {
    QString name;
    QString destination;
    // The title doubles as the accessible radio-button name and, lower-cased, as the suffix of the
    // segment's object name "frequency_…".
    QString frequency; // "Daily", "Weekly", "Monthly"
    bool automation;
    QString time;
    // The seconds the saved entry must hold, e.g. Weekly 604800 = 7 × 86400 and Monthly 2592000 =
    // 30 × 86400.
    qint64 interval;
};

// Comparing object names instead of pointers makes a tab-order mismatch print readable names.
QStringList objectNames(const QList<QWidget*>& widgets) {
    QStringList names;
    for (QWidget* widget : widgets)
        names.append(widget->objectName());
    return names;
}

// The widgets Tab visits from the focused one, once around the sheet.
QList<QWidget*> tabWalk(QWidget* sheet, int steps) {
    // The list starts with the current focus, followed by steps - 1 Tab presses. With eight stops
    // and steps = 9, the last entry must equal the first, which shows focus wrapping around.
    QList<QWidget*> visited{sheet->focusWidget()};
    for (int step = 1; step < steps; ++step) {
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
        visited.append(sheet->focusWidget());
    }
    return visited;
}

} // namespace

class SheetAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewFixture> m_world;
    // Counts folder-chooser requests and is reset in init, so each test sees only its own calls.
    int m_chooserCalls = 0;

    QString folder(const QString& name) const { return m_world->environment().backupDir() + '/' + name; }

    NativeAddProjectLibrarySheet* addSheet(const QList<NativeDiscoveredProjectLibrary>& found = {}) {
        NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery;
        // Discovery starts by itself only when libraries are supplied. The detection stub reports
        // an ok server and one ok result per library, taking only its name.
        discovery.autoStartDiscovery = !found.isEmpty();
        // found is captured by value, so the stub stays valid after addSheet returns.
        discovery.runDetection = [found] {
            SetupDetectionReport report;
            report.projectServer.status = SetupDetectionStatus::ok;
            for (const NativeDiscoveredProjectLibrary& library : found) {
                SetupProjectLibraryDetectionResult result;
                result.databaseName = library.name;
                result.status = SetupDetectionStatus::ok;
                report.projectLibraries.append(result);
            }
            return report;
        };
        // The sheets have no parent; cleanup closes whichever are still open at the end of a test.
        auto* sheet = new NativeAddProjectLibrarySheet(LibrarySheetTestSupport::services(*m_world), discovery, {});
        sheet->open();
        return sheet;
    }
    // Reads the library from the store, so the test must have placed one at that index with
    // useLibraries first.
    NativeProjectLibraryEditSheet* editSheet(int index) {
        auto* sheet = new NativeProjectLibraryEditSheet(m_world->store().libraries().at(index),
                                                        LibrarySheetTestSupport::services(*m_world));
        sheet->open();
        return sheet;
    }

    // Sets every field through the interfaces a screen reader uses, then checks the sheet shows it.
    static void fillThroughAccessibility(QWidget* sheet, const Entry& entry) {
        using namespace AccessibleTree;
        // replaceText goes through the editable-text interface, which is how a screen reader edits
        // a field, not through QLineEdit.
        QVERIFY(replaceText(find(sheet, "Project Library", QAccessible::EditableText), entry.name));
        QVERIFY(replaceText(find(sheet, "Backup Destination", QAccessible::EditableText), entry.destination));
        QVERIFY(replaceText(find(sheet, "Backup Time", QAccessible::EditableText), entry.time));
        QAccessibleInterface* segment = find(sheet, entry.frequency, QAccessible::RadioButton);
        QVERIFY(segment);
        // The segment must sit in a grouping named "Frequency", so a screen reader announces the
        // group with each choice.
        QCOMPARE(segment->parent()->role(), QAccessible::Grouping);
        QCOMPARE(segment->parent()->text(QAccessible::Name), QStringLiteral("Frequency"));
        QVERIFY(doDefaultAction(segment));
        QAccessibleInterface* automation = find(sheet, "Auto Backup", QAccessible::CheckBox);
        QVERIFY(automation);
        // The default action toggles the check box, so it is used only when the current state
        // differs from the wanted one.
        if (automation->state().checked != entry.automation)
            QVERIFY(doDefaultAction(automation));

        // The widgets are read back directly to prove that the accessible edits reached the real
        // controls.
        QCOMPARE(sheet->findChild<QLineEdit*>("libraryNameField")->text(), entry.name);
        QCOMPARE(sheet->findChild<QLineEdit*>("backupDestinationField")->text(), entry.destination);
        QCOMPARE(sheet->findChild<QLineEdit*>("backupTimeField")->text(), entry.time);
        QCOMPARE(sheet->findChild<QCheckBox*>("autoBackupSwitch")->isChecked(), entry.automation);
        QVERIFY(sheet->findChild<QPushButton*>("frequency_" + entry.frequency.toLower())->isChecked());
    }

    static void verifySaved(const QJsonObject& saved, const Entry& entry) {
        QCOMPARE(saved.value("dbname").toString(), entry.name);
        QCOMPARE(saved.value("backup_dir").toString(), entry.destination);
        // The saved JSON uses the engine's keys, and the interval is stored in seconds, not as the
        // frequency title.
        QCOMPARE(saved.value("interval_seconds").toInteger(), entry.interval);
        QCOMPARE(saved.value("backup_time").toString(), entry.time);
        QCOMPARE(saved.value("enabled").toBool(), entry.automation);
    }

private slots:
    void initTestCase() {
        // One fixture with one library name and an engine started once serves every test; each
        // test then sets its own libraries.
        m_world = std::make_unique<ViewFixture>(ViewFixture::Options{QStringList{"alpha_library"}, true});
        QVERIFY2(m_world->isReady(), qPrintable(m_world->errorText()));
        QVERIFY(m_world->startEngine().isValid());
        // Every chooser request is answered at once as cancelled and counted, so no test waits on
        // a real dialog.
        FolderChooser::setAnswerer([this](const FolderChooser::Request&) -> std::optional<QString> {
            ++m_chooserCalls;
            return std::nullopt;
        });
    }
    void cleanupTestCase() {
        // The answerer is cleared before the fixture is destroyed, because its lambda captures
        // this.
        FolderChooser::setAnswerer({});
        m_world.reset();
    }
    void init() { m_chooserCalls = 0; }
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<NativeLibrarySheet*>(window); sheet && !sheet->formModel()->isSaving())
                sheet->close();
        // Processes pending events so the closes take effect before the next test starts.
        QTest::qWait(0);
    }

    void editSheetSavesWhatAssistiveTechnologySet() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {ViewFixture::library("alpha_library", folder("a"))}));
        // QPointer becomes null once the sheet is deleted, which is how the wait below sees the
        // sheet close itself after a successful save.
        QPointer<NativeProjectLibraryEditSheet> sheet = editSheet(0);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const Entry entry{"alpha_renamed", folder("renamed"), "Weekly", false, "03:30", 604800};
        fillThroughAccessibility(sheet, entry);
        QVERIFY(AccessibleTree::doDefaultAction(AccessibleTree::find(sheet, "Save Changes", QAccessible::Button)));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 30000);
        QCOMPARE(m_world->store().actionMessage()->text, QStringLiteral("Project Library settings saved."));
        verifySaved(LibrarySheetTestSupport::fileLibraries().at(0).toObject(), entry);
    }

    void addSheetSavesWhatAssistiveTechnologySet() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const Entry entry{"alpha_library", folder("alpha"), "Monthly", false, "23:05", 2592000};
        fillThroughAccessibility(sheet, entry);
        QVERIFY(AccessibleTree::doDefaultAction(
            AccessibleTree::find(sheet, "Add Project Library", QAccessible::Button)));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 30000);
        // useLibraries({}) emptied the list first, so the added entry must be the only one.
        QCOMPARE(LibrarySheetTestSupport::fileLibraries().size(), 1);
        verifySaved(LibrarySheetTestSupport::fileLibraries().at(0).toObject(), entry);
    }

    // Focus starts in the first field, Tab walks the form top to bottom and then the footer;
    // the scroll area is no stop. Only the primary button takes Return.
    void tabOrderAndDefaultButton() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {ViewFixture::library("alpha_library", folder("a"))}));
        NativeProjectLibraryEditSheet* sheet = editSheet(0);
        // Key events reach the sheet only once it is the active window.
        QVERIFY(KeyboardInput::activate(sheet));
        QTRY_COMPARE(sheet->focusWidget(), sheet->findChild<QWidget*>("libraryNameField"));
        // The frequency segments are one stop, at the chosen one, as radio buttons are.
        const QStringList form{"libraryNameField", "backupDestinationField", "chooseFolderButton",
                               "autoBackupSwitch", "frequency_daily",        "backupTimeField",
                               "cancelButton",     "primaryButton"};
        // The walk takes one step more than the stops, so the last entry must wrap back to the
        // name field.
        QCOMPARE(objectNames(tabWalk(sheet, int(form.size()) + 1)), form + QStringList{form.first()});

        const QList<QPushButton*> buttons = sheet->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            // No button may be auto-default and only the primary one may be default, so Return in
            // any field triggers the primary button alone.
            QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
            QCOMPARE(button->isDefault(), button == sheet->primaryButton());
        }
    }

    void addSheetTabOrderTakesFoundLibrariesFirst() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        NativeAddProjectLibrarySheet* sheet = addSheet({{"alpha_library", false, false}, {"beta_library", false, false}});
        QVERIFY(KeyboardInput::activate(sheet));
        // The rows appear only after the automatically started discovery has finished.
        QTRY_COMPARE(sheet->findChildren<NativeDiscoveredProjectLibraryRow*>().size(), 2);
        QTRY_COMPARE(sheet->focusWidget(), sheet->findChild<QWidget*>("libraryNameField"));
        // Backwards from the first field: the rows' buttons, then the scan button.
        QList<QWidget*> before;
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(sheet->windowHandle(), Qt::Key_Backtab);
            // Prepending turns the three backward steps into forward tab order.
            before.prepend(sheet->focusWidget());
        }
        QList<QWidget*> expected{sheet->findChild<QWidget*>("scanButton")};
        for (NativeDiscoveredProjectLibraryRow* row : sheet->findChildren<NativeDiscoveredProjectLibraryRow*>())
            expected.append(row->button());
        // findChildren gives no layout order, so the row buttons are sorted by screen position;
        // the scan button is expected ahead of all of them.
        std::sort(expected.begin() + 1, expected.end(),
                  [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        QCOMPARE(before, expected);
    }

    // Keys only: type every field, Return in the last one saves; it never opens the chooser.
    void addedWithTheKeyboardAlone() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet();
        QVERIFY(KeyboardInput::activate(sheet));
        QTRY_COMPARE(sheet->focusWidget(), sheet->findChild<QWidget*>("libraryNameField"));
        QWindow* window = sheet->windowHandle();
        KeyboardInput::replaceFocusedText(sheet->windowHandle(), "alpha_library");
        QTest::keyClick(window, Qt::Key_Tab);
        KeyboardInput::replaceFocusedText(sheet->windowHandle(), folder("keys"));
        QTest::keyClick(window, Qt::Key_Tab); // Choose Folder...
        QTest::keyClick(window, Qt::Key_Tab); // Auto Backup
        // After this Space the saved entry must read automation off.
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Tab); // Daily, the chosen segment
        // Arrows move within the group only in the active window.
        QVERIFY(KeyboardInput::activate(sheet));
        // Right moves the selection from Daily to Weekly inside the segment group.
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(sheet->focusWidget(), sheet->findChild<QWidget*>("frequency_weekly"));
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(sheet->focusWidget(), sheet->findChild<QWidget*>("backupTimeField"));
        KeyboardInput::replaceFocusedText(sheet->windowHandle(), "04:45");
        // Return in the time field saves through the default button. The zero chooser count below
        // shows that it did not press "Choose Folder...".
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 30000);
        QCOMPARE(m_chooserCalls, 0);
        verifySaved(LibrarySheetTestSupport::fileLibraries().at(0).toObject(),
                    {"alpha_library", folder("keys"), "Weekly", false, "04:45", 604800});
    }

    void screenReaderFindsNamesAndLabels() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {ViewFixture::library("alpha_library", folder("a"))}));
        // An edit sheet and an add sheet with one found library are open together, and each is
        // checked after a fixed short wait following exposure.
        const QList<QWidget*> sheets{editSheet(0), addSheet({{"beta_library", false, false}})};
        for (QWidget* sheet : sheets) {
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            QTest::qWait(200);
            AccessibleTree::verifyReadable(sheet);
        }
    }
};

QTEST_MAIN(SheetAccessTest)
#include "tst_sheet_access.moc"
