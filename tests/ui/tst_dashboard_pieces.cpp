/*
 * Checks the dashboard's styled pieces, buttons, status and version badges, summary cards and
 * message views, for their fonts, padding, colours in each scheme, and the pixels they actually
 * draw. Each piece is placed in a Stage, whose layout takes it into a window of a known grey, so a
 * grabbed pixel can be compared with the piece's colour blended over that grey. The helpers
 * compare colours at 8-bit precision or within a tolerance, and accept tinted text when it keeps
 * its hue and reaches Contrast::minimumRatio over the blend on Contrast::hardestSurface. cleanup
 * resets the scheme override after every slot.
 */
#include "Appearance.h"
#include "Contrast.h"
#include "DisclosureGroup.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardMessageView.h"
#include "NativeDashboardSummaryCard.h"
#include "SelectableTextLabel.h"
#include "SymbolView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QFontInfo>
#include <QTest>

namespace {

// Channels run from 0 to 1; the narrowing to float matches the float-taking fromRgbF.
QColor srgb(qreal r, qreal g, qreal b, qreal a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Colours compared by their 8-bit channels, as they are drawn.
bool sameColor(const QColor& a, const QColor& b) {
    // rgba() packs the channels as 8-bit values, so colours that round to the same drawn bytes
    // count as equal.
    return a.rgba() == b.rgba();
}

// Blends a translucent colour over an opaque one by the top colour's alpha; the result is opaque
// and the lower colour's alpha is ignored. A red channel of 1.0 at alpha 0.12 over the Stage's
// 90/255 ≈ 0.353 gives 0.12 + 0.353 × 0.88 ≈ 0.43, about 110.
QColor blended(const QColor& over, const QColor& under) {
    const qreal a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// Alpha is not compared; the default 3 per channel absorbs rounding in grabbed pixels.
bool closeTo(const QColor& a, const QColor& b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Tinted text: the hue it was given, at a depth that reads at 4.5:1 on its background.
bool readableTint(const QColor& shown, const QColor& given, const QColor& background) {
    // A colour with saturation below 0.1 has no hue worth keeping, so only contrast counts for it;
    // otherwise the hue may move by less than 0.02 on the 0–1 hue scale.
    const bool hueKept = given.hslSaturationF() < 0.1 || qAbs(shown.hslHueF() - given.hslHueF()) < 0.02;
    return hueKept && Contrast::ratio(shown, background) >= Contrast::minimumRatio;
}

QString describe(const QColor& a, const QColor& b) {
    return QStringLiteral("%1 vs %2").arg(a.name(QColor::HexArgb), b.name(QColor::HexArgb));
}

// A window of a known background, so drawn pixels can be checked against blended colours.
struct Stage {
    QWidget window;
    QColor background{90, 90, 90};
    explicit Stage(QWidget* piece) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(piece);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The whole window is grabbed and the piece-local point mapped into window coordinates, so the
    // pixel is the one shown on screen.
    QColor pixel(QWidget* piece, QPoint at) {
        return window.grab().toImage().pixelColor(piece->mapTo(&window, at));
    }
};

// Counts paint events, to show that a scheme switch repaints a piece by itself.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

using Scheme = Appearance::Override;

} // namespace

class DashboardPiecesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Appearance::setOverride(Scheme::None); }

    // A border left invalid means the look has none. The filled styles expect full-opacity fills
    // with plain white text; the tinted styles expect a translucent fill and a translucent border
    // in the same hue.
    void buttonStyles_data() {
        QTest::addColumn<ButtonLook>("look");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("pressedOpacity");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<int>("labelSize");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");

        // Filled buttons deepen their tint just far enough for the white title to read.
        const QColor green = Contrast::readable(srgb(0.18, 0.72, 0.32), Qt::white),
                     blue = Contrast::readable(srgb(0.18, 0.55, 1.0), Qt::white);
        const QColor tint = srgb(0.20, 0.56, 1.0), red = srgb(1.0, 0.28, 0.25);
        const QColor white(Qt::white), none;
        QTest::newRow("success compact") << NativeDashboardSuccessButtonStyle{true}.look() << green << 1.0
                                         << 0.76 << white << none << 11 << 10 << 6;
        QTest::newRow("success normal") << NativeDashboardSuccessButtonStyle{false}.look() << green << 1.0
                                        << 0.76 << white << none << 12 << 13 << 8;
        QTest::newRow("primary") << NativeDashboardPrimaryButtonStyle{}.look() << blue << 1.0 << 0.76 << white
                                 << none << 12 << 13 << 8;
        QTest::newRow("secondary compact") << NativeDashboardSecondaryButtonStyle{true}.look() << tint << 0.12
                                           << 0.20 << tint << srgb(0.20, 0.56, 1.0, 0.28) << 11 << 10 << 6;
        QTest::newRow("secondary default") << NativeDashboardSecondaryButtonStyle{}.look() << tint << 0.12
                                           << 0.20 << tint << srgb(0.20, 0.56, 1.0, 0.28) << 12 << 12 << 8;
        QTest::newRow("danger compact") << NativeDashboardDangerButtonStyle{true}.look() << red << 0.12
                                        << 0.22 << red << srgb(1.0, 0.28, 0.25, 0.34) << 11 << 10 << 6;
        QTest::newRow("danger normal") << NativeDashboardDangerButtonStyle{false}.look() << red << 0.12
                                       << 0.22 << red << srgb(1.0, 0.28, 0.25, 0.34) << 12 << 12 << 8;
    }

    // The size hint is the text advance plus twice the horizontal padding, by the text height plus
    // twice the vertical padding; a compact button is advance + 20 by height + 12.
    void buttonStyles() {
        QFETCH(ButtonLook, look);
        QFETCH(QColor, fill);
        QFETCH(qreal, opacity);
        QFETCH(qreal, pressedOpacity);
        QFETCH(QColor, text);
        QFETCH(QColor, border);
        QFETCH(int, labelSize);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);

        auto* button = new KitButton(QStringLiteral("Backup Now"), look);
        Stage stage(button);
        QCOMPARE(QFontInfo(button->font()).pixelSize(), labelSize);
        QCOMPARE(button->font().weight(), QFont::Bold);
        const QFontMetrics metrics(button->font());
        QCOMPARE(button->sizeHint(), QSize(metrics.horizontalAdvance("Backup Now") + 2 * horizontal,
                                           metrics.height() + 2 * vertical));

        QColor expected = fill;
        expected.setAlphaF(float(opacity));
        QColor expectedPressed = fill;
        expectedPressed.setAlphaF(float(pressedOpacity));
        // Same look in both schemes.
        for (Scheme scheme : {Scheme::Light, Scheme::Dark}) {
            Appearance::setOverride(scheme);
            QVERIFY2(sameColor(button->currentFillColor(), expected),
                     qPrintable(describe(button->currentFillColor(), expected)));
            QVERIFY(
                closeTo(stage.pixel(button, {3, button->height() / 2}), blended(expected, stage.background)));
            // Tinted text on a tinted fill is darkened (or lightened) just enough to read.
            if (border.isValid())
                QVERIFY(readableTint(button->currentTextColor(), text,
                                     blended(expectedPressed, Contrast::hardestSurface(scheme == Scheme::Dark))));
            else
                QVERIFY(sameColor(button->currentTextColor(), text));
            QCOMPARE(button->currentBorderColor().isValid(), border.isValid());
            if (border.isValid())
                QVERIFY(sameColor(button->currentBorderColor(), border));
        }

        // Pressing changes the fill only; releasing restores it.
        const QColor shownText = button->currentTextColor();
        // Pressing shows the pressed fill alone, text and border staying as they were; releasing
        // over the button emits clicked once and brings the normal fill back.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(button->showsPressed());
        QVERIFY2(sameColor(button->currentFillColor(), expectedPressed),
                 qPrintable(describe(button->currentFillColor(), expectedPressed)));
        QVERIFY(closeTo(stage.pixel(button, {3, button->height() / 2}),
                        blended(expectedPressed, stage.background)));
        QVERIFY(sameColor(button->currentTextColor(), shownText));
        if (border.isValid())
            QVERIFY(sameColor(button->currentBorderColor(), border));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(sameColor(button->currentFillColor(), expected));

        // A disabled button has no look of its own; a forced press shows the pressed look.
        button->setEnabled(false);
        QVERIFY(sameColor(button->currentFillColor(), expected));
        button->setForcedPressed(true);
        QVERIFY(sameColor(button->currentFillColor(), expectedPressed));
    }

    // Only neutral differs between schemes: a translucent light label in dark, a translucent dark
    // one in light.
    void statusBadgeColours_data() {
        QTest::addColumn<KitTone>("tone");
        QTest::addColumn<QColor>("darkLabel");
        QTest::addColumn<QColor>("lightLabel");
        QTest::newRow("success") << KitTone::success << srgb(0.24, 0.92, 0.42) << srgb(0.24, 0.92, 0.42);
        QTest::newRow("info") << KitTone::info << srgb(0.20, 0.56, 1.0) << srgb(0.20, 0.56, 1.0);
        QTest::newRow("attention") << KitTone::attention << srgb(1.0, 0.63, 0.18) << srgb(1.0, 0.63, 0.18);
        QTest::newRow("critical") << KitTone::critical << srgb(1.0, 0.28, 0.25) << srgb(1.0, 0.28, 0.25);
        QTest::newRow("neutral") << KitTone::neutral << srgb(0.92, 0.92, 0.96, 0.6)
                                 << srgb(0.24, 0.24, 0.26, 0.76);
    }

    // The badge is 11 pixels with 10 points of padding across and 6 down. Each scheme switch must
    // repaint it unprompted, and the sequence ends back on Light to check the way back too.
    void statusBadgeColours() {
        QFETCH(KitTone, tone);
        QFETCH(QColor, darkLabel);
        QFETCH(QColor, lightLabel);
        auto* badge = new NativeDashboardStatusBadge(QStringLiteral("Healthy"), tone);
        Stage stage(badge);
        PaintCounter paints;
        badge->installEventFilter(&paints);
        QCOMPARE(QFontInfo(badge->font()).pixelSize(), 11);
        const QFontMetrics metrics(badge->font());
        QCOMPARE(badge->sizeHint(), QSize(metrics.horizontalAdvance("Healthy") + 20, metrics.height() + 12));
        QCOMPARE(badge->accessibleName(), QStringLiteral("Healthy"));

        for (Scheme scheme : {Scheme::Light, Scheme::Dark, Scheme::Light}) {
            const int before = paints.count;
            Appearance::setOverride(scheme);
            QTRY_VERIFY(paints.count > before);
            const QColor label = scheme == Scheme::Dark ? darkLabel : lightLabel;
            // Fill and border take the label's alpha times 0.14 and 0.34; for an opaque label the
            // fill's alpha is 0.14 × 255 = 35.7, so a tolerance of 1 allows the rounding.
            QColor fill = label, border = label;
            fill.setAlphaF(label.alphaF() * 0.14f);
            border.setAlphaF(label.alphaF() * 0.34f);
            QVERIFY2(readableTint(badge->currentTextColor(), label,
                                  blended(fill, Contrast::hardestSurface(scheme == Scheme::Dark))),
                     qPrintable(describe(badge->currentTextColor(), label)));
            QVERIFY2(closeTo(badge->currentFillColor(), fill, 1) &&
                         qAbs(badge->currentFillColor().alpha() - fill.alpha()) <= 1,
                     qPrintable(describe(badge->currentFillColor(), fill)));
            QVERIFY(closeTo(badge->currentBorderColor(), border, 1) &&
                    qAbs(badge->currentBorderColor().alpha() - border.alpha()) <= 1);
            QVERIFY(closeTo(stage.pixel(badge, {badge->width() / 2, 3}), blended(fill, stage.background)));
        }
    }

    // A capsule with 8 points of padding across and 4 down. Its fill alpha is qRound(0.13 × 255) =
    // 33 and its border qRound(0.30 × 255) = 77 in both schemes, while the blue text must stay
    // readable.
    void versionBadgeIsBlueCapsule() {
        NativeDashboardVersionBadge badge(QStringLiteral("1.0.0 (Build 101)"));
        QCOMPARE(badge.look().horizontalPadding, 8);
        QCOMPARE(badge.look().verticalPadding, 4);
        QVERIFY(badge.look().capsule);
        for (Scheme scheme : {Scheme::Light, Scheme::Dark}) {
            Appearance::setOverride(scheme);
            QVERIFY(readableTint(badge.currentTextColor(), srgb(0.20, 0.56, 1.0),
                                 blended(badge.currentFillColor(), Contrast::hardestSurface(scheme == Scheme::Dark))));
            QCOMPARE(badge.currentFillColor().alpha(), qRound(0.13 * 255));
            QCOMPARE(badge.currentBorderColor().alpha(), qRound(0.30 * 255));
        }
    }

    void summaryCardFollowsScheme_data() {
        QTest::addColumn<KitTone>("tone");
        QTest::newRow("success") << KitTone::success;
        QTest::newRow("attention") << KitTone::attention;
        QTest::newRow("neutral") << KitTone::neutral;
    }

    // The card is made under Light and then switched while shown, each switch having to repaint
    // the value label. A pixel 4 points above the bottom, centred, must be the panel colour.
    void summaryCardFollowsScheme() {
        QFETCH(KitTone, tone);
        Appearance::setOverride(Scheme::Light);
        auto* card = new NativeDashboardSummaryCard("Libraries", "3", "Protected project libraries", tone,
                                                    "square.stack.3d.up.fill");
        card->setFixedWidth(260);
        Stage stage(card);
        PaintCounter paints;
        card->valueLabel()->installEventFilter(&paints);
        QVERIFY(card->height() >= 126);
        QCOMPARE(card->iconView()->size(), QSize(36, 36));
        QCOMPARE(card->iconView()->symbolName(), QStringLiteral("square.stack.3d.up.fill"));
        QCOMPARE(QFontInfo(card->valueLabel()->font()).pixelSize(), 24);
        QCOMPARE(QFontInfo(card->titleLabel()->font()).pixelSize(), 12);
        QCOMPARE(card->detailLabel()->maximumLines(), 2);
        QCOMPARE(card->accessibleName(), QStringLiteral("Libraries"));

        struct Expect {
            Scheme scheme;
            QColor panel, border, primary, secondary;
        };
        // Made in the light scheme, then switched while shown.
        const Expect expectations[] = {
            {Scheme::Dark, srgb(0.07, 0.10, 0.12), srgb(1, 1, 1, 0.08), QColor(Qt::white),
             srgb(1, 1, 1, 0.62)},
            {Scheme::Light, QColor(Qt::white), srgb(0, 0, 0, 0.08), srgb(0.08, 0.10, 0.12),
             srgb(0, 0, 0, 0.58)},
        };
        for (const Expect& expect : expectations) {
            const int before = paints.count;
            Appearance::setOverride(expect.scheme);
            QTRY_VERIFY(paints.count > before);
            QVERIFY(sameColor(card->fillColor().resolved(), expect.panel));
            QVERIFY(sameColor(card->borderColor().resolved(), expect.border));
            QVERIFY(sameColor(card->valueLabel()->color().resolved(), expect.primary));
            QVERIFY(sameColor(card->titleLabel()->color().resolved(), expect.secondary));
            QVERIFY(sameColor(card->detailLabel()->color().resolved(), expect.secondary));
            const QColor drawn = stage.pixel(card, {card->width() / 2, card->height() - 4});
            QVERIFY2(closeTo(drawn, expect.panel), qPrintable(describe(drawn, expect.panel)));
            // The tone's colours stay; only neutral follows the scheme.
            QVERIFY(card->iconView()->tint() == KitTones::labelColor(tone));
            QVERIFY(card->iconView()->tileColor() == KitTones::backgroundColor(tone));
        }
    }

    // At a fixed 230 the short value fits at full size. Forty 8s push it down to the 0.72 minimum
    // and then cut it with an ellipsis, and the cut line must fit the room the label had before.
    void summaryValueShrinksThenCuts() {
        auto* card = new NativeDashboardSummaryCard("Total Size", "12.4 GB", "Across all libraries",
                                                    KitTone::info, "externaldrive.fill");
        card->setFixedWidth(230);
        Stage stage(card);
        KitLabel* value = card->valueLabel();
        const int room = value->width();
        QCOMPARE(value->displayScale(), 1.0);
        value->setText(QString(40, QLatin1Char('8')));
        QCOMPARE(value->displayScale(), 0.72);
        QVERIFY(value->displayedLines().value(0).endsWith(QChar(0x2026)));
        QVERIFY(QFontMetricsF(value->displayFont()).horizontalAdvance(value->displayedLines().value(0)) <=
                room);
        // The detail keeps two lines at most.
        card->setDetail(QStringLiteral("one two three four five six seven eight nine ten eleven twelve "
                                       "thirteen fourteen fifteen sixteen seventeen eighteen nineteen"));
        QCOMPARE(card->detailLabel()->displayedLines().size(), 2);
        // Long text must not widen the window past the card's room plus the Stage's 20 points of
        // margin.
        QVERIFY(card->window()->width() <= 260 + 20);
    }

    // Attention and critical share the triangle, and info and neutral share the info circle.
    void messageViewIconPerTone_data() {
        QTest::addColumn<KitTone>("tone");
        QTest::addColumn<QString>("icon");
        QTest::newRow("success") << KitTone::success << "checkmark.circle.fill";
        QTest::newRow("attention") << KitTone::attention << "exclamationmark.triangle.fill";
        QTest::newRow("critical") << KitTone::critical << "exclamationmark.triangle.fill";
        QTest::newRow("info") << KitTone::info << "info.circle.fill";
        QTest::newRow("neutral") << KitTone::neutral << "info.circle.fill";
    }

    // The icon takes the tone's label colour, the text stays readable over the tone's background,
    // and fill and border are the tone's own scheme colours. In dark, neutral's label must not
    // resolve to its light variant, and a message with no details has no disclosure.
    void messageViewIconPerTone() {
        QFETCH(KitTone, tone);
        QFETCH(QString, icon);
        NativeDashboardMessageView view(QStringLiteral("Backup started for Alpha."), tone);
        QCOMPARE(view.iconName(), icon);
        QCOMPARE(view.iconView()->symbolName(), icon);
        for (Scheme scheme : {Scheme::Light, Scheme::Dark}) {
            Appearance::setOverride(scheme);
            const QColor label = KitTones::labelColor(tone).resolved();
            QVERIFY(sameColor(view.iconView()->tint().resolved(), label));
            QVERIFY(readableTint(view.textLabel()->color().resolved(), label,
                                 blended(KitTones::backgroundColor(tone).resolved(),
                                         Contrast::hardestSurface(scheme == Scheme::Dark))));
            QVERIFY(view.fillColor() == KitTones::backgroundColor(tone));
            QVERIFY(view.borderColor() == KitTones::borderColor(tone));
        }
        Appearance::setOverride(Scheme::Dark);
        QCOMPARE(KitTones::labelColor(KitTone::neutral).resolved() ==
                     KitTones::labelColor(KitTone::neutral).light,
                 false);
        QCOMPARE(view.detailsDisclosure(), nullptr);
    }

    // Details that are empty or only blanks and line feeds give no disclosure; any other text
    // gives one.
    void messageViewTechnicalDetails_data() {
        QTest::addColumn<std::optional<QString>>("details");
        QTest::addColumn<bool>("disclosure");
        QTest::newRow("none") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("blanks and line feeds")
            << std::optional<QString>(QStringLiteral("  \n\t\n ")) << false;
        QTest::newRow("lines") << std::optional<QString>(QStringLiteral("  status: 500\nbody: <empty>\n"))
                               << true;
    }

    // The details are kept as given, leading blanks and final line feed included. The height is
    // polled because the window grows to fit the wrapped text only after the layout settles.
    void messageViewTechnicalDetails() {
        QFETCH(std::optional<QString>, details);
        QFETCH(bool, disclosure);
        auto* view = new NativeDashboardMessageView(QStringLiteral("Full Backup failed: timeout"),
                                                    KitTone::attention, details);
        Stage stage(view);
        QCOMPARE(view->detailsDisclosure() != nullptr, disclosure);
        if (!disclosure)
            return;
        DisclosureGroup* group = view->detailsDisclosure();
        QCOMPARE(group->header()->accessibleName(), QStringLiteral("Technical Details"));
        QCOMPARE(QFontInfo(group->titleLabel()->font()).pixelSize(), 12);
        QVERIFY(!group->isExpanded());
        QVERIFY(!view->detailsLabel()->isVisible());

        QTest::mouseClick(group->header(), Qt::LeftButton);
        QVERIFY(group->isExpanded());
        QVERIFY(view->detailsLabel()->isVisible());
        // Unchanged, not trimmed, plain and selectable.
        QCOMPARE(view->detailsLabel()->text(), *details);
        QCOMPARE(view->detailsLabel()->textFormat(), Qt::PlainText);
        QVERIFY(view->detailsLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(QFontInfo(view->detailsLabel()->font()).pixelSize(), 11);
        // Never cut: the window makes room for every line.
        QLabel* text = view->detailsLabel();
        QTRY_VERIFY2(
            text->height() >= text->heightForWidth(text->width()),
            qPrintable(
                QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));

        // A new message starts closed again.
        view->setMessage(QStringLiteral("Again"), KitTone::critical, details);
        QVERIFY(!view->detailsDisclosure()->isExpanded());
        view->setMessage(QStringLiteral("Plain"), KitTone::info, std::nullopt);
        QCOMPARE(view->detailsDisclosure(), nullptr);
    }

    void messageTextCutToTwoLines() {
        auto* view = new NativeDashboardMessageView(QString(), KitTone::info);
        view->setFixedWidth(320);
        Stage stage(view);
        // Each of the 60 x's becomes "word ", giving 300 characters; at 320 points they are shown
        // in two lines while the accessible name keeps all 300.
        view->setMessage(QString(60, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")),
                         KitTone::info, std::nullopt);
        QCOMPARE(view->textLabel()->displayedLines().size(), 2);
        QCOMPARE(view->textLabel()->accessibleName().size(), 300);
    }

    // The neutral details' text colour comes from the palette, and a switch to dark must change it
    // to the dark neutral label colour used for the status badge.
    void neutralMessageRepaintsOnSchemeSwitch() {
        Appearance::setOverride(Scheme::Light);
        auto* view = new NativeDashboardMessageView(QStringLiteral("Nothing to do."), KitTone::neutral,
                                                    QStringLiteral("detail"));
        Stage stage(view);
        PaintCounter paints;
        view->textLabel()->installEventFilter(&paints);
        const QColor light = view->detailsLabel()->palette().color(QPalette::WindowText);
        Appearance::setOverride(Scheme::Dark);
        QTRY_VERIFY(paints.count > 0);
        QVERIFY(view->detailsLabel()->palette().color(QPalette::WindowText) != light);
        QVERIFY(sameColor(view->detailsLabel()->palette().color(QPalette::WindowText),
                          srgb(0.92, 0.92, 0.96, 0.6)));
    }
};

QTEST_MAIN(DashboardPiecesTest)
#include "tst_dashboard_pieces.moc"
