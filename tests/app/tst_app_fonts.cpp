// The one UI font: the platform's own widgets (text fields, check box, frequency segments,
// Settings tab, legacy sheet buttons, message boxes) show the kit's family, and every text grows
// with the desktop's text resolution. Run twice by CTest: at the standard resolution and with
// the desktop's text enlarged.
#include "Fonts.h"
#include "LegacyDashboardSheet.h"
#include "MainWebViewLoader.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardStore.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Pixels per view point at the widget's text resolution: 1 at the desktop's standard 96 dpi.
qreal textScale(const QWidget* widget) {
    return widget->logicalDpiY() / 96.0;
}

qreal shownPixels(const QWidget* widget) {
    return QFontInfo(widget->font()).pointSizeF() * widget->logicalDpiY() / 72.0;
}

} // namespace

class AppFontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::applyToApplication(); }

    void plainWidgetsShowTheKitsFamilyAtTheDesktopsTextSize() {
        TestEnvironment environment;
        PythonService engine(environment.resourcesDir(), 1);
        NativeDashboardStore store;
        NativeAddProjectLibrarySheet sheet(NativeLibraryFormModel::Services::of(&engine, &store), {}, {});
        PreferencesView preferences(&engine);
        LegacyDashboardSheet legacy(engine, MainWebViewLoader::factory());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Remove"), QStringLiteral("Remove?"));
        box.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);

        const QList<QWidget*> plain{
            sheet.findChild<QLineEdit*>("libraryNameField"),
            sheet.findChild<QLineEdit*>("backupTimeField"),
            sheet.findChild<QCheckBox*>("autoBackupSwitch"),
            sheet.findChild<QPushButton*>("frequency_weekly"),
            preferences.findChild<QTabWidget*>("preferencesTabs")->tabBar(),
            legacy.findChild<QPushButton*>("closeButton"),
            legacy.findChild<QPushButton*>("startEngineButton"),
            &box,
            box.findChild<QLabel*>("qt_msgbox_label"),
            box.buttons().value(0),
        };
        QWidget* title = sheet.findChild<QWidget*>("sheetTitle");
        QVERIFY(title);
        const QString kitFamily = QFontInfo(title->font()).family();
        QCOMPARE(kitFamily, QFontInfo(Fonts::system(13)).family());
        if (QFontDatabase::hasFamily(Fonts::preferredFamily()))
            QCOMPARE(kitFamily, Fonts::preferredFamily());
        for (QWidget* widget : plain) {
            QVERIFY(widget);
            const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                                : widget->objectName();
            QVERIFY2(QFontInfo(widget->font()).family() == kitFamily,
                     qPrintable(name + ": " + QFontInfo(widget->font()).family()));
            QVERIFY2(qAbs(shownPixels(widget) - Fonts::controlPoints * textScale(widget)) <= 0.5,
                     qPrintable(name + ": " + QString::number(shownPixels(widget))));
        }
        // The kit's own texts keep their sizes in view points at this resolution too.
        QVERIFY(qAbs(shownPixels(title) - 22 * textScale(title)) <= 0.5);
        const QFont mono = Fonts::monospaced(13);
        // Measured: fontconfig does not mark every monospaced family as fixed pitch.
        const QFontMetricsF monoMetrics(mono);
        QCOMPARE(monoMetrics.horizontalAdvance(QStringLiteral("iiii")),
                 monoMetrics.horizontalAdvance(QStringLiteral("WWWW")));
        QVERIFY(qAbs(QFontInfo(mono).pointSizeF() * title->logicalDpiY() / 72.0 - 13 * textScale(title)) <= 0.5);
    }

    // Where the desktop enlarges its text (the CTest run sets QT_FONT_DPI), texts are larger
    // than their sizes in view points; at the standard resolution they are exactly those.
    void enlargedDesktopTextGivesLargerFonts() {
        QLineEdit field;
        const int desktopDpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
        if (desktopDpi > 0)
            QCOMPARE(field.logicalDpiY(), desktopDpi);
        const qreal pixels = shownPixels(&field);
        if (field.logicalDpiY() > 96)
            QVERIFY2(pixels > Fonts::controlPoints + 1, qPrintable(QString::number(pixels)));
        else
            QCOMPARE(QFontInfo(field.font()).pixelSize(), int(Fonts::controlPoints));
    }
};

QTEST_MAIN(AppFontsTest)

#include "tst_app_fonts.moc"
