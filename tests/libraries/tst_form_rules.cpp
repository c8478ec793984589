// The rules both library sheets apply: backup time, frequency, destination judgement on real
// folders, and the validation order of a save.
#include "NativeLibraryFormRules.h"
#include "NativeProjectLibraryEditSheetModel.h"
#include "PythonService.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

using namespace NativeLibraryFormRules;

namespace {

// Every attention message the destination tests expect begins with this text, because it is handed
// to backupDestinationAttentionMessage and the expected value is this prefix followed by a
// sentence.
const QString prefix = QStringLiteral("Project Library added.");

// Only the interval and the destination vary between callers. The name "alpha", the time "02:00"
// and automation off are what editSheetOpensFromTheLibrary reads back, and "/srv/backups" is the
// default destination.
NativeProjectLibrary library(qint64 intervalSeconds,
                             const QString& destination = QStringLiteral("/srv/backups")) {
    NativeProjectLibrary value;
    value.index = 3;
    value.name = QStringLiteral("alpha");
    value.backupDestination = destination;
    value.intervalSeconds = intervalSeconds;
    value.backupTime = QStringLiteral("02:00");
    value.isAutomationEnabled = false;
    return value;
}

} // namespace

// One temporary folder serves every test function, so folders made by one row or test are still
// there for the next. mkpath succeeds on a folder that already exists.
class FormRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Joins with a single slash, so "writable/" keeps its trailing slash and an absolute tail
    // would be appended, not substituted.
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Subfolders are judged later as an unprivileged user, who must be able to traverse down
        // to them. Read and execute for others on the root folder make that possible.
        Unprivileged::openPathForOthers(m_dir.path());
        QFile::setPermissions(m_dir.path(),
                              QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther);
    }

    // Accepted rows show the normalising rules. Each piece is padded to two digits ("2:5" becomes
    // "02:05") and leading zeros and a sign are dropped ("007:05" and "+7:05" become "07:05").
    // Outer whitespace, including line breaks, is trimmed, and empty pieces left by extra colons
    // are ignored. Refused rows show the limits: hours 0–23, minutes 0–59, exactly two non-empty
    // pieces, no blank inside a piece, only ASCII digits, and no value that overflows 64 bits.
    void backupTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: refused
        QTest::newRow("short pieces") << "2:5"
                                      << "02:05";
        QTest::newRow("blanks around") << "  7:30 "
                                       << "07:30";
        QTest::newRow("line break around") << "\n7:30\r\n"
                                           << "07:30";
        QTest::newRow("double colon") << "12::30"
                                      << "12:30";
        QTest::newRow("leading colon") << ":12:30"
                                       << "12:30";
        QTest::newRow("trailing colon") << "12:30:"
                                        << "12:30";
        QTest::newRow("leading zeros") << "007:05"
                                       << "07:05";
        QTest::newRow("plus sign") << "+7:05"
                                   << "07:05";
        QTest::newRow("negative zero") << "-0:00"
                                       << "00:00";
        QTest::newRow("last minute") << "23:59"
                                     << "23:59";
        QTest::newRow("hour 24") << "24:00" << QString();
        QTest::newRow("minute 60") << "23:60" << QString();
        QTest::newRow("negative hour") << "-1:00" << QString();
        QTest::newRow("no colon") << "1230" << QString();
        QTest::newRow("three pieces") << "12:30:00" << QString();
        QTest::newRow("blank inside a piece") << "12 :30" << QString();
        QTest::newRow("letters") << "ab:cd" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("only colons") << ":::" << QString();
        QTest::newRow("sign without digits") << "+:30" << QString();
        QTest::newRow("hour beyond 64 bits") << "99999999999999999999:00" << QString();
        QTest::newRow("lowest 64-bit hour") << "-9223372036854775808:00" << QString();
        QTest::newRow("full-width digits") << QString::fromUtf8("\xef\xbc\x91:30") << QString();
    }
    // A null expected means normalizedBackupTime must return nothing, and the failure text then
    // shows what it wrongly produced. Otherwise a refusal compares as "<refused>", so a mismatch
    // names the refusal instead of printing an empty string.
    void backupTime() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> result = normalizedBackupTime(text);
        if (expected.isNull())
            QVERIFY2(!result, qPrintable(result.value_or(QString())));
        else
            QCOMPARE(result.value_or(QStringLiteral("<refused>")), expected);
    }

    // The picker opens on the case a stored interval reads as and saves that case's interval.
    void intervalMapping_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<NativeBackupFrequency>("opensAs");
        QTest::addColumn<qint64>("savedAs");
        QTest::newRow("daily") << qint64(86400) << NativeBackupFrequency::daily << qint64(86400);
        QTest::newRow("weekly") << qint64(604800) << NativeBackupFrequency::weekly << qint64(604800);
        // 2592000 is 30 × 86400. A 31-day interval also opens as monthly but is saved back as 30
        // days, so reopening and saving rewrites it.
        QTest::newRow("30 days") << qint64(2592000) << NativeBackupFrequency::monthly << qint64(2592000);
        QTest::newRow("31 days") << qint64(2678400) << NativeBackupFrequency::monthly << qint64(2592000);
        // Intervals that are not exactly one of the three cases, including zero, open as daily and
        // save as 86400.
        QTest::newRow("hourly") << qint64(3600) << NativeBackupFrequency::daily << qint64(86400);
        QTest::newRow("two hours") << qint64(7200) << NativeBackupFrequency::daily << qint64(86400);
        QTest::newRow("two weeks") << qint64(1209600) << NativeBackupFrequency::daily << qint64(86400);
        QTest::newRow("zero") << qint64(0) << NativeBackupFrequency::daily << qint64(86400);
    }
    // The model gets no services because it is only read here. The last check indexes the title
    // list by the enum's integer value, so daily, weekly and monthly must stay 0, 1 and 2.
    void intervalMapping() {
        QFETCH(qint64, stored);
        QFETCH(NativeBackupFrequency, opensAs);
        QFETCH(qint64, savedAs);
        NativeProjectLibraryEditSheetModel model(library(stored), {});
        QCOMPARE(model.frequency(), opensAs);
        QCOMPARE(NativeBackupFrequencies::intervalSeconds(model.frequency()), savedAs);
        QCOMPARE(NativeBackupFrequencies::title(opensAs),
                 QStringList({"Daily", "Weekly", "Monthly"}).at(int(opensAs)));
    }

    void destination_data() {
        // A "rel:" prefix is stripped and the rest is judged exactly as written, so "backups" and
        // "~/backups" reach the check unexpanded and both need attention.
        QTest::addColumn<QString>("relativePath"); // below the test folder unless absolute or "rel:"
        QTest::addColumn<QString>("expected");     // empty: usable
        QTest::newRow("writable folder") << "writable"
                                         << "";
        QTest::newRow("writable folder, trailing slash") << "writable/"
                                                         << "";
        // A missing folder whose parent exists and is writable counts as usable, while a missing
        // parent, a file, or a path below a file does not.
        QTest::newRow("missing inside writable") << "writable/new"
                                                 << "";
        QTest::newRow("missing parent") << "missing/new" << destinationSentence;
        QTest::newRow("file") << "file" << destinationSentence;
        QTest::newRow("missing below a file") << "file/new" << destinationSentence;
        QTest::newRow("link to writable folder") << "link"
                                                 << "";
        QTest::newRow("relative") << "rel:backups" << destinationSentence;
        QTest::newRow("home shorthand") << "rel:~/backups" << destinationSentence;
    }
    void destination() {
        QFETCH(QString, relativePath);
        QFETCH(QString, expected);
        // The fixtures are recreated for every row. Only the mkpath and file writes are verified,
        // not the link.
        QVERIFY(QDir().mkpath(path("writable")));
        QVERIFY(TestFiles::writeFile(path("file"), "x"));
        QFile::link(path("writable"), path("link"));
        const QString target = relativePath.startsWith("rel:") ? relativePath.mid(4) : path(relativePath);
        const std::optional<QString> result = backupDestinationAttentionMessage(prefix, target);
        // An empty expected value means no message at all; otherwise the whole message must be the
        // prefix followed by the sentence.
        if (expected.isEmpty())
            QVERIFY2(!result, qPrintable(result.value_or(QString())));
        else
            QCOMPARE(result.value_or(QString()), prefix + expected);
    }

    // Root may write anywhere, so the read-only cases are judged as an unprivileged user.
    void destinationAsUnprivilegedUser_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("expected");
        // Read-only cases get folderAccessSentence, not destinationSentence. A missing folder
        // inside a read-only one is judged by that parent's permissions.
        QTest::newRow("read-only folder") << "readonly" << folderAccessSentence;
        QTest::newRow("missing inside read-only") << "readonly/new" << folderAccessSentence;
        QTest::newRow("writable folder") << "open"
                                         << "";
        QTest::newRow("missing inside writable") << "open/new"
                                                 << "";
    }
    void destinationAsUnprivilegedUser() {
        QFETCH(QString, relativePath);
        QFETCH(QString, expected);
        QVERIFY(QDir().mkpath(path("readonly")));
        QVERIFY(QDir().mkpath(path("open")));
        // Read and execute for owner, group and others but no write bit, so the unprivileged user
        // can enter the folder but not create anything in it.
        QFile::setPermissions(path("readonly"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // 0x7777 sets every read, write and execute flag in Qt's permission enum for owner, user,
        // group and others, so the unprivileged user may write there.
        QFile::setPermissions(path("open"), QFileDevice::Permissions(0x7777));
        const QString target = path(relativePath);
        // Usable cases compare against an empty string, because the lambda turns a missing message
        // into QString().
        const QString wanted = expected.isEmpty() ? QString() : prefix + expected;
        bool ran = false;
        const bool matches = Unprivileged::run(
            [&] { return backupDestinationAttentionMessage(prefix, target).value_or(QString()) == wanted; },
            &ran);
        // Both must hold: ran shows that Unprivileged::run reports the check as having run, and
        // matches carries the comparison made inside it.
        QVERIFY(ran);
        QVERIFY(matches);
    }

    void editSheetOpensFromTheLibrary() {
        // The stored destination text "Not selected" opens as an empty field, but only with that
        // exact case; "not selected" is kept as a real path. An unrecognised 31-day interval still
        // opens with no validation message.
        NativeProjectLibraryEditSheetModel unset(library(2678400, QStringLiteral("Not selected")), {});
        QCOMPARE(unset.backupDestination(), QString());
        QCOMPARE(unset.libraryName(), QStringLiteral("alpha"));
        QCOMPARE(unset.backupTime(), QStringLiteral("02:00"));
        QVERIFY(!unset.isAutomationEnabled());
        QVERIFY(!unset.validationMessage());
        NativeProjectLibraryEditSheetModel lowerCase(library(86400, QStringLiteral("not selected")), {});
        QCOMPARE(lowerCase.backupDestination(), QStringLiteral("not selected"));
    }

    // Validation stops at the first failing field, in the order name, destination, time, and
    // never starts the engine.
    void validationOrder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        // The first row fails on all three fields at once, so only the name message proves the
        // order. Whitespace of any kind, including "\n\t", counts as a blank name or destination.
        QTest::newRow("blank name before blank destination") << "   "
                                                             << " "
                                                             << "25:00" << nameRequiredMessage;
        QTest::newRow("name of line breaks") << "\n\t"
                                             << "/srv"
                                             << "02:00" << nameRequiredMessage;
        QTest::newRow("blank destination before bad time") << "alpha"
                                                           << " \n"
                                                           << "25:00" << destinationRequiredMessage;
        QTest::newRow("bad time") << "alpha"
                                  << "/srv"
                                  << "25:00" << backupTimeFormatMessage;
        // "relative" would need attention as a destination, yet the time message is expected, so
        // that attention does not stop validation ahead of the time check. "7" has no colon and is
        // refused.
        QTest::newRow("bad time, destination needing attention") << "alpha"
                                                                 << "relative"
                                                                 << "7" << backupTimeFormatMessage;
    }
    void validationOrder() {
        QFETCH(QString, name);
        QFETCH(QString, destination);
        QFETCH(QString, time);
        QFETCH(QString, expected);
        // A real engine is given to the model so that the final check can show that validation
        // never started it.
        PythonService engine(m_dir.path(), 1);
        NativeLibraryFormModel::Services services;
        services.pythonService = &engine;
        NativeProjectLibraryEditSheetModel model(library(86400), services);
        model.setLibraryName(name);
        model.setBackupDestination(destination);
        model.setBackupTime(time);
        QSignalSpy saving(&model, &NativeLibraryFormModel::isSavingChanged);
        // waitFor blocks until the saveChanges coroutine finishes, so the message and signal
        // counts below are final.
        QCoro::waitFor(model.saveChanges());
        QCOMPARE(model.validationMessage().value_or(QString()), expected);
        // No isSavingChanged emission means a failed validation never enters the saving state.
        QCOMPARE(saving.count(), 0);
        QCOMPARE(engine.state(), EngineState::stopped());
        // The fields keep what the user typed.
        QCOMPARE(model.libraryName(), name);
        // The raw text stays in the fields, e.g. "25:00" is neither cleared nor reformatted.
        QCOMPARE(model.backupTime(), time);
    }

    void folderChooser() {
        QVERIFY(QDir().mkpath(path("chosen")));
        std::optional<QString> answer;
        FolderChooser::Request asked;
        NativeLibraryFormModel::Services services;
        // The stub records the request and completes at once with the current answer, so each
        // chooseBackupDestination call has taken effect by the next line; a null answer acts as a
        // cancel.
        services.chooseFolder = [&](QWidget*, const FolderChooser::Request& request,
                                    FolderChooser::Completion done) {
            asked = request;
            done(answer);
        };
        NativeProjectLibraryEditSheetModel model(library(86400, QStringLiteral("/srv/old")), services);
        // An empty name makes the save fail and puts up the name banner that the next steps watch.
        model.setLibraryName(QString());
        QCoro::waitFor(model.saveChanges());
        QCOMPARE(*model.validationMessage(), nameRequiredMessage);

        model.chooseBackupDestination(); // cancelled
        QCOMPARE(asked.title, QStringLiteral("Choose Backup Destination"));
        QCOMPARE(asked.prompt, QStringLiteral("Choose Folder"));
        QVERIFY(asked.canCreateFolders);
        QCOMPARE(model.backupDestination(), QStringLiteral("/srv/old"));
        // Cancelling changes neither the destination nor the banner already shown.
        QCOMPARE(*model.validationMessage(), nameRequiredMessage);

        answer = path("chosen");
        // The banner clears even though the name is still empty, so choosing a usable folder
        // replaces the message rather than revalidating the whole form.
        model.chooseBackupDestination(); // a usable folder clears the banner
        QCOMPARE(model.backupDestination(), path("chosen"));
        QVERIFY(!model.validationMessage());

        // Both "missing" and "deeper" are absent, so the parent is missing and the chosen-folder
        // prefix is joined to destinationSentence.
        answer = path("missing/deeper");
        model.chooseBackupDestination();
        QCOMPARE(*model.validationMessage(), chosenFolderPrefix + destinationSentence);
    }
};

QTEST_MAIN(FormRulesTest)
#include "tst_form_rules.moc"
