/*
 * Checks the view kit's building blocks one by one: colours that resolve per scheme and the
 * notifier that announces scheme changes, the adaptive grid's column arithmetic and layout,
 * KitLabel's eliding, shrinking, line limits, accessible text and remembered layout, the font
 * choice, and the disclosure group. Several slots change the global scheme override or the
 * preferred font family, so cleanup resets the override after each slot and the font test restores
 * the family itself. Widget tests show their widgets and wait until they are exposed, so geometry
 * is read after a real layout pass.
 */
#include "AdaptiveGridLayout.h"
#include "Appearance.h"
#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "SchemeColor.h"
#include "SystemColors.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using Scheme = Appearance::Override;

class BuildingBlocksTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every slot, so an override set by one test never leaks into the next.
    void cleanup() { Appearance::setOverride(Scheme::None); }

    // The two-colour constructor takes the dark colour first. Built from one colour, a SchemeColor
    // is the same in both schemes; withOpacity multiplies the alpha it already has, so 0.5 × 0.5 =
    // 0.25, which gives alpha qRound(63.75) = 64.
    void schemeColorResolvesPerScheme() {
        const SchemeColor color(QColor(10, 20, 30), QColor(200, 210, 220));
        Appearance::setOverride(Scheme::Dark);
        QCOMPARE(color.resolved(), QColor(10, 20, 30));
        Appearance::setOverride(Scheme::Light);
        QCOMPARE(color.resolved(), QColor(200, 210, 220));
        const SchemeColor faded = SchemeColor(SchemeColor::srgb(1, 1, 1, 0.5)).withOpacity(0.5);
        QCOMPARE(faded.dark.alpha(), qRound(0.25 * 255));
        QCOMPARE(faded.light, faded.dark);
        // The system's secondary label is the one the platform layer reports.
        for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
            Appearance::setOverride(scheme);
            QCOMPARE(SystemColors::secondaryLabel().resolved(), Appearance::secondaryLabel());
        }
        // Each named system colour must be valid and differ between dark and light.
        for (const SchemeColor& named : {SystemColors::green(), SystemColors::blue(), SystemColors::red(),
                                         SystemColors::orange(), SystemColors::gray(), SystemColors::label()})
            QVERIFY(named.isValid() && named.dark != named.light);
    }

    // The signal fires only on a real change: Dark fires, Dark again does not, None fires. With
    // the override at None, a dark window palette makes the scheme dark; that signal comes later,
    // hence QTRY, and the palette is put back afterwards.
    void appearanceAnnouncesSchemeChanges() {
        QSignalSpy changed(Appearance::notifier(), &AppearanceNotifier::schemeChanged);
        Appearance::setOverride(Scheme::Dark);
        QCOMPARE(changed.count(), 1);
        Appearance::setOverride(Scheme::Dark);
        QCOMPARE(changed.count(), 1);
        Appearance::setOverride(Scheme::None);
        QCOMPARE(changed.count(), 2);
        const QPalette original = QGuiApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QGuiApplication::setPalette(dark);
        QTRY_VERIFY(changed.count() >= 3);
        QVERIFY(Appearance::isDark());
        QGuiApplication::setPalette(original);
    }

    // Every row fits columns = (width + spacing) / (minimum + spacing), rounded down and never
    // below 1: 434 + 14 = 448 = 2 × 224 gives 2, while 433 gives 1, and 0 would give 0 but expects
    // 1.
    void adaptiveColumnCount_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("columns");
        QTest::newRow("no room") << 0 << 210 << 14 << 1;
        QTest::newRow("narrower than one column") << 120 << 210 << 14 << 1;
        QTest::newRow("exactly one") << 210 << 210 << 14 << 1;
        QTest::newRow("one short of two") << 433 << 210 << 14 << 1;
        QTest::newRow("exactly two") << 434 << 210 << 14 << 2;
        QTest::newRow("one short of four") << 881 << 210 << 14 << 3;
        QTest::newRow("exactly four") << 882 << 210 << 14 << 4;
        QTest::newRow("wide") << 2000 << 210 << 14 << 8;
        QTest::newRow("metric grid, two") << 312 << 150 << 12 << 2;
        QTest::newRow("metric grid, one short") << 311 << 150 << 12 << 1;
        QTest::newRow("no spacing") << 300 << 150 << 0 << 2;
    }

    void adaptiveColumnCount() {
        QFETCH(int, width);
        QFETCH(int, minimum);
        QFETCH(int, spacing);
        QFETCH(int, columns);
        QCOMPARE(AdaptiveGridLayout::columnCount(width, minimum, spacing), columns);
    }

    // Five 40-point cells in a 500-wide host: (514 / 224) gives 2 columns, rows at y 0, 54 and
    // 108, and 3 × 40 + 2 × 14 = 148 high. At 900, (914 / 224) gives 4 columns and two rows, 94
    // high.
    void adaptiveGridFillsRows() {
        QWidget host;
        auto* grid = new AdaptiveGridLayout(210, 14, 14, &host);
        QList<QLabel*> cells;
        for (int i = 0; i < 5; ++i) {
            cells << new QLabel(QString::number(i));
            cells.last()->setFixedHeight(40);
            cells.last()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            grid->addWidget(cells.last());
        }
        host.resize(500, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Two columns of (500 - 14) / 2 = 243, three rows.
        QCOMPARE(grid->columnCountForWidth(500), 2);
        QCOMPARE(cells[0]->geometry(), QRect(0, 0, 243, 40));
        QCOMPARE(cells[1]->geometry(), QRect(257, 0, 243, 40));
        QCOMPARE(cells[2]->geometry().topLeft(), QPoint(0, 54));
        QCOMPARE(cells[4]->geometry().topLeft(), QPoint(0, 108));
        QCOMPARE(grid->heightForWidth(500), 3 * 40 + 2 * 14);
        QCOMPARE(grid->heightForWidth(900), 2 * 40 + 14);
        // Never asks for more than one column of room.
        QCOMPARE(grid->minimumSize(), QSize(210, 40));
        // Fewer items than columns: the items share the whole row.
        for (int i = 2; i < 5; ++i)
            cells[i]->hide();
        // Only two cells are left visible, so at 900 they stretch to (900 − 14) / 2 = 443 each,
        // the second at 443 + 14 = 457.
        host.resize(900, 300);
        QTRY_COMPARE(cells[1]->geometry(), QRect(457, 0, 443, 40));
    }

    // A column is as wide as the minimum or the widest item, whichever is larger. At 584 the 150
    // minimum alone would allow (592 / 158) = 3 columns, but the 200-wide item gives (592 / 208) =
    // 2; each is (584 − 8) / 2 = 288 wide, and the third item starts the second row at 30 + 8 =
    // 38.
    void adaptiveGridColumnsAreAsWideAsTheWidestItem() {
        QWidget host;
        auto* grid = new AdaptiveGridLayout(150, 8, 8, &host);
        QList<QLabel*> cells;
        for (const int width : {120, 200, 140}) {
            cells << new QLabel;
            cells.last()->setMinimumSize(width, 30);
            grid->addWidget(cells.last());
        }
        host.resize(584, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Three columns of 150 would fit, but the 200-point item wraps the third to a new row.
        QCOMPARE(grid->columnCountForWidth(584), 2);
        QCOMPARE(cells[1]->width(), (584 - 8) / 2);
        QCOMPARE(cells[2]->geometry().topLeft(), QPoint(0, 38));
        QCOMPARE(grid->minimumSize().width(), 200);
    }

    // Middle eliding at 160 points keeps the start and the end of the path with U+2026 between
    // them and stays within the 160. The minimum size hint stays tiny so layouts can squeeze the
    // label, and the accessible name keeps the whole text.
    void middleElidingKeepsBothEnds() {
        KitLabel label(
            QStringLiteral("/media/DR_BACKUPS/Project Libraries/Alpha/alpha_20261217_081500.backup"));
        label.setFont(Fonts::system(11, QFont::Medium));
        label.setElideMode(Qt::ElideMiddle);
        const QString shown = label.displayedLines(160).value(0);
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY2(shown.startsWith(QStringLiteral("/me")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("up")), qPrintable(shown));
        QVERIFY(QFontMetrics(label.font()).horizontalAdvance(shown) <= 160);
        // With room it is shown whole, and it never asks for the room it lacks.
        QCOMPARE(label.displayedLines(2000).value(0), label.text());
        QVERIFY(label.minimumSizeHint().width() < 20);
        QCOMPARE(label.accessibleName(), label.text());
    }

    // The width from sizeHint must be enough to show the text uncut, so rounding between the hint
    // and the eliding never drops a character.
    void labelAtItsSizeHintIsNeverCut() {
        for (const QString& text : {QStringLiteral("Made by"), QStringLiteral("Engine Running"),
                                    QStringLiteral("KOLVANE Project Backup")}) {
            KitLabel label(text);
            label.setFont(Fonts::system(12, QFont::Medium));
            label.setElideMode(Qt::ElideRight);
            QCOMPARE(label.displayedLines(label.sizeHint().width()).value(0), text);
        }
    }

    // With a minimum scale of 0.72, room of 0.735 is just above it and only shrinks; room of 0.3
    // is below it and so shrinks to the minimum and then cuts.
    void shrinkingStopsAtMinimumScale_data() {
        // The room as a share of the text's full width.
        QTest::addColumn<qreal>("room");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << 1.5 << false << false;
        QTest::newRow("shrinks") << 0.95 << true << false;
        QTest::newRow("shrinks nearly to the minimum") << 0.735 << true << false;
        QTest::newRow("shrinks then cuts") << 0.3 << true << true;
    }

    // The width is rounded down, so it is never more than the room asked for. The drawn font's
    // pixel size, or its point size converted with logicalDpiY / 72 when no pixel size is set,
    // must equal 24 × scale, and the shown line must fit in the width.
    void shrinkingStopsAtMinimumScale() {
        QFETCH(qreal, room);
        QFETCH(bool, shrunk);
        QFETCH(bool, cut);
        KitLabel label(QStringLiteral("Tomorrow 02:00:00"));
        label.setFont(Fonts::system(24, QFont::Bold));
        label.setMinimumScale(0.72);
        const int width = qFloor(QFontMetricsF(label.font()).horizontalAdvance(label.text()) * room);
        const qreal scale = label.displayScale(width);
        QCOMPARE(scale < 1.0, shrunk);
        QVERIFY(scale >= 0.72);
        QCOMPARE(label.isTruncated(width), cut);
        // Cut only once the size is down to exactly the minimum.
        if (cut)
            QCOMPARE(scale, 0.72);
        const QFont drawn = label.displayFont(width);
        const qreal pixels =
            drawn.pixelSize() > 0 ? drawn.pixelSize() : drawn.pointSizeF() * label.logicalDpiY() / 72.0;
        QVERIFY2(qAbs(pixels - 24 * scale) < 0.01, qPrintable(QString::number(pixels)));
        QVERIFY(QFontMetricsF(drawn).horizontalAdvance(label.displayedLines(width).value(0)) <= width);
    }

    // The preferred family is used when installed, otherwise the desktop's general font; either
    // way the pixel size is exactly 13. Turning the preferred family off is global, so it is
    // turned back on before the slot ends.
    void textsUseInterAndFallBackToTheDesktopFont() {
        const bool installed = QFontDatabase::hasFamily(Fonts::preferredFamily());
        const QFont text = Fonts::system(13, QFont::DemiBold);
        QCOMPARE(text.family(), installed ? Fonts::preferredFamily() : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(QFontInfo(text).pixelSize(), 13);
        QCOMPARE(text.weight(), QFont::DemiBold);
        if (installed)
            QCOMPARE(QFontInfo(text).family(), Fonts::preferredFamily());
        Fonts::setPreferredFamilyEnabled(false);
        QCOMPARE(Fonts::system(13).family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        Fonts::setPreferredFamilyEnabled(true);
        // Technical texts stay monospaced either way (measured: fontconfig does not mark every
        // monospaced family as fixed pitch).
        const QFontMetricsF mono(Fonts::monospaced(11));
        QCOMPARE(mono.horizontalAdvance(QStringLiteral("iiii")), mono.horizontalAdvance(QStringLiteral("WWWW")));
    }

    // At 60 × 20 the sentence is drawn cut, yet the accessible name and the text interface both
    // give all of it. Offset 11 falls on the "o" of "connect", so the word there is "connect".
    // After setText both answers change at once, and -1 as the end returns everything.
    void labelIsReadAsStaticText() {
        KitLabel label(QStringLiteral("Create or connect a Project Library, then add it."));
        label.setFont(Fonts::system(12, QFont::Medium));
        label.resize(60, 20);
        QVERIFY(label.isTruncated());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        // Drawn cut, read whole.
        QCOMPARE(accessible->text(QAccessible::Name), label.text());
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(label.text().size()));
        QCOMPARE(text->text(0, 6), QStringLiteral("Create"));
        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(11, QAccessible::WordBoundary, &start, &end).trimmed(),
                 QStringLiteral("connect"));
        label.setText(QStringLiteral("Ready."));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Ready."));
        QCOMPARE(text->text(0, -1), QStringLiteral("Ready."));
    }

    // The limit keeps the first two of three lines, the second possibly cut; a limit of 0 shows
    // all three, and the height is then three line spacings.
    void lineLimitCutsTheLastLine() {
        KitLabel label(QStringLiteral("first line\nsecond line\nthird line"));
        label.setMaximumLines(2);
        const QStringList lines = label.displayedLines(400);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("first line"));
        QVERIFY(lines.last().startsWith(QStringLiteral("second line")));
        label.setMaximumLines(0);
        QCOMPARE(label.displayedLines(400).size(), 3);
        QCOMPARE(label.heightForWidth(400), 3 * QFontMetrics(label.font()).lineSpacing());
    }

    // Step 0 compares the label as first made; each later step applies one more change to both the
    // label and the settings, so changes add up. The fresh label is built from the settings each
    // time and must give the same answers at every width.
    void labelLayoutFollowsEveryChange() {
        // A label remembers its size hint, wrapped lines and scales; after each single change
        // its answers must be those of a label made afresh with the same settings.
        struct Settings {
            QString text = QStringLiteral("Ready.");
            int points = 12;
            int lines = 0;
            qreal minimumScale = 1.0;
        };
        const auto make = [](KitLabel& label, const Settings& settings) {
            label.setText(settings.text);
            label.setFont(Fonts::system(settings.points, QFont::Medium));
            label.setMaximumLines(settings.lines);
            label.setMinimumScale(settings.minimumScale);
        };
        const QString longText =
            QStringLiteral("Create or connect a Project Library on the Project Server, then add it here.");
        Settings settings;
        KitLabel label;
        make(label, settings);
        const QList<std::function<void()>> changes{
            [&] { label.setText(settings.text = longText); },
            [&] { label.setFont(Fonts::system(settings.points = 20, QFont::Medium)); },
            [&] { label.setMaximumLines(settings.lines = 2); },
            [&] { label.setMaximumLines(settings.lines = 1); },
            [&] { label.setMinimumScale(settings.minimumScale = 0.72); },
            [&] { label.setMinimumScale(settings.minimumScale = 0.9); },
        };
        // The loop runs one more time than there are changes, to cover the starting state.
        for (qsizetype step = 0; step <= changes.size(); ++step) {
            if (step > 0)
                changes.at(step - 1)();
            KitLabel fresh;
            make(fresh, settings);
            for (int width : {90, 240, 700}) {
                // Asked twice: the second answer comes from what the label kept.
                for (int pass = 0; pass < 2; ++pass) {
                    QCOMPARE(label.heightForWidth(width), fresh.heightForWidth(width));
                    QCOMPARE(label.displayedLines(width), fresh.displayedLines(width));
                    QCOMPARE(label.displayScale(width), fresh.displayScale(width));
                    QCOMPARE(label.sizeHint(), fresh.sizeHint());
                }
            }
        }
    }

    // The group starts closed with its content hidden. A click on the title and Space on the
    // header each toggle it, so the signal fires twice, and the header's accessible name is the
    // title.
    void disclosureStartsClosed() {
        DisclosureGroup group(QStringLiteral("Backups (3)"));
        auto* content = new QLabel(QStringLiteral("rows"));
        group.setContent(content);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QVERIFY(!group.isExpanded());
        QVERIFY(!content->isVisible());
        QSignalSpy changed(&group, &DisclosureGroup::expandedChanged);
        // Clicking the title opens it as the chevron does.
        QTest::mouseClick(group.titleLabel(), Qt::LeftButton);
        QVERIFY(group.isExpanded());
        QVERIFY(content->isVisible());
        QTest::keyClick(group.header(), Qt::Key_Space);
        QVERIFY(!group.isExpanded());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(group.header()->accessibleName(), QStringLiteral("Backups (3)"));
    }
};

QTEST_MAIN(BuildingBlocksTest)
#include "tst_building_blocks.moc"
