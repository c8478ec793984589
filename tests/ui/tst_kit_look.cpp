/*
 * Qt Test suite that renders the kit's controls and compares pixels to check their disabled and
 * focus looks, and that checks text colours against their backgrounds for contrast. The data
 * functions fill rows with widget factories or text and background pairs. Host places each made
 * widget in a shown window after a plain button, and render grabs it once pending events have been
 * handled. looksDifferent decides whether two grabs differ by counting pixels that moved past a
 * per-channel tolerance. cleanup runs after every test function and resets the scheme override and
 * application palette, so a scheme one test sets does not leak into the next.
 */
#include "Appearance.h"
#include "Contrast.h"
#include "DiagnosticsSecondaryButtonStyle.h"
#include "DiagnosticsStatusBadge.h"
#include "DisclosureGroup.h"
#include "FocusRing.h"
#include "KitButton.h"
#include "KitTone.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardPalette.h"
#include "NativeLibrarySheetPalette.h"
#include "SetupButton.h"
#include "SetupCheck.h"
#include "SetupPalette.h"
#include "SetupSystemColors.h"
#include "SystemColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <functional>

using Scheme = Appearance::Override;
using Factory = std::function<QWidget*()>;
// Registering the std::function type lets a QTest column carry a factory, so each test function
// builds its own fresh widget from the same row.
Q_DECLARE_METATYPE(Factory)

namespace {

// Pixels whose colour moved by more than a faint anti-aliasing difference.
int changedPixels(const QImage& a, const QImage& b) {
    // Grabs of different sizes count every pixel of a as changed, so any non-empty a then looks
    // different.
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A pixel counts once, however many of its channels moved by more than 24 of 255.
            if (qAbs(p.red() - q.red()) > 24 || qAbs(p.green() - q.green()) > 24 ||
                qAbs(p.blue() - q.blue()) > 24 || qAbs(p.alpha() - q.alpha()) > 24)
                ++changed;
        }
    return changed;
}

// More than 1% of a's pixels must change. For a 100×30 grab that is 3000 / 100 = 30, so 31 changed
// pixels count as different. Integer division makes the threshold 0 below 100 pixels, where one
// changed pixel is enough.
bool looksDifferent(const QImage& a, const QImage& b) {
    return changedPixels(a, b) > a.width() * a.height() / 100;
}

QImage render(QWidget* widget) {
    // Handling pending events first lets enable, focus and palette changes repaint before the
    // grab. Both grabs are converted to the same format, so pixelColor compares like with like.
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only the scanRecovery look gets a tint, the green of the setup system colours; every other look
// keeps its default.
SetupButton* setupButton(SetupButton::Look look, const QString& text) {
    auto* button = new SetupButton(look, text);
    if (look == SetupButton::Look::scanRecovery)
        button->setTint(&SetupSystemColors::green);
    return button;
}

// Every focusable control of the kit, the wizard's buttons and a frequency segment.
void addControls() {
    // Shared by two _data functions, so both tests run over the same controls. Each factory
    // returns the widget that takes focus and gets grabbed.
    QTest::addColumn<Factory>("make");
    QTest::newRow("success button") << Factory([] {
        return new KitButton("Backup Now", NativeDashboardSuccessButtonStyle{true}.look());
    });
    QTest::newRow("primary button") << Factory([] {
        return new KitButton("Add Library", NativeDashboardPrimaryButtonStyle{}.look());
    });
    QTest::newRow("secondary button") << Factory([] {
        auto* button = new KitButton("Show in Files", NativeDashboardSecondaryButtonStyle{true}.look());
        button->setSymbolName("folder");
        return button;
    });
    QTest::newRow("danger button") << Factory([] {
        auto* button = new KitButton(QString(), NativeDashboardDangerButtonStyle{true}.look());
        button->setSymbolName("trash");
        return button;
    });
    QTest::newRow("diagnostics button")
        << Factory([] { return DiagnosticsSecondaryButtonStyle::makeButton("Run Again", "arrow.clockwise", "b"); });
    // The header is returned, not the group. Host finds the group through the header's parent and
    // adds the group to the layout, so the header's owner stays alive.
    QTest::newRow("disclosure") << Factory([] {
        auto* group = new DisclosureGroup("3 Backups");
        group->header()->setMinimumWidth(90);
        return group->header();
    });
    using Look = SetupButton::Look;
    // The init-captures copy each tuple's look and text into its lambda, so every row keeps its
    // own values after the loop ends.
    for (const auto& [name, look, text] : QList<std::tuple<const char*, Look, QString>>{
             {"wizard start", Look::welcomeStart, "Start Quick Setup"},
             {"wizard scan secondary", Look::scanSecondary, "Cancel Setup"},
             {"wizard scan recovery", Look::scanRecovery, "Run Scan Again"},
             {"wizard ready primary", Look::readyPrimary, "Start Protecting My Projects"},
             {"wizard ready secondary", Look::readySecondary, "Review Settings"},
             {"wizard developer back", Look::developerBack, "Previous first-run screen"},
             {"wizard developer next", Look::developerNext, "Next"}})
        QTest::newRow(name) << Factory([look = look, text = text] { return setupButton(look, text); });
    // A checkable button toggles on a click. This is why the focus test compares the clicked state
    // with the same state after focus has left.
    QTest::newRow("frequency segment") << Factory([] {
        auto* segment = new QPushButton("Weekly");
        segment->setCheckable(true);
        return segment;
    });
}

// A window with a plain button before the control, so Tab has somewhere to come from.
struct Host {
    // The window owns the layout and, through it, both buttons, so the raw pointers below are
    // never deleted separately.
    QWidget window;
    QPushButton* before;
    QWidget* control;

    explicit Host(QWidget* made) : control(made) {
        auto* row = new QHBoxLayout(&window);
        before = new QPushButton("Before");
        row->addWidget(before);
        // A control made inside a group keeps the group alive around it.
        // Top-aligned, so a control that may grow is drawn at its own height.
        row->addWidget(control->parentWidget() ? control->parentWidget() : control, 0, Qt::AlignTop);
        window.show();
    }
};

// One row of the contrast test; both colours are resolved per scheme through
// SchemeColor::resolved.
struct ContrastCase {
    SchemeColor text;
    // What the text is drawn on; may be translucent, then laid over each surface of the scheme.
    SchemeColor background;
};

// Four surfaces per scheme: three fixed tones and Contrast::hardestSurface. Every contrast check
// must pass on each of them, so each row is checked eight times in all.
QList<QColor> surfaces(bool dark) {
    if (dark)
        return {SchemeColor::srgb(0.02, 0.05, 0.07), SchemeColor::srgb(0.07, 0.10, 0.12),
                SchemeColor::srgb(0.035, 0.07, 0.09), Contrast::hardestSurface(true)};
    return {Qt::white, SchemeColor::srgb(0.95, 0.97, 0.98), SchemeColor::srgb(0.94, 0.96, 0.97),
            Contrast::hardestSurface(false)};
}

} // namespace

Q_DECLARE_METATYPE(ContrastCase)

class KitLookTest : public QObject {
    Q_OBJECT

private slots:
    // Fusion gives a fixed widget style for every grab. The environment variable is set before any
    // test builds a widget.
    void initTestCase() {
        QApplication::setStyle("Fusion");
        FocusRing::applyToStandardWidgets();
        // The pressed look of the wizard's primary button eases in; tests see its end at once.
        qputenv("KOLVANE_BACKUP_REDUCE_MOTION", "1");
    }

    // Both the override and the application palette go back to light, undoing what the scheme
    // loops set.
    void cleanup() {
        Appearance::setOverride(Scheme::None);
        QApplication::setPalette(Appearance::palette(false));
    }

    void disabledControlsLookDisabled_data() { addControls(); }
    // The same control is grabbed enabled and then disabled under each scheme. The palette and
    // override are set first, so both grabs share one scheme.
    void disabledControlsLookDisabled() {
        QFETCH(Factory, make);
        Host host(make());
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        for (const bool dark : {false, true}) {
            Appearance::applyPalette(dark);
            Appearance::setOverride(dark ? Scheme::Dark : Scheme::Light);
            host.control->setEnabled(true);
            const QImage enabled = render(host.control);
            host.control->setEnabled(false);
            const QImage disabled = render(host.control);
            QVERIFY2(looksDifferent(enabled, disabled), dark ? "dark" : "light");
        }
    }

    void focusRingShowsForKeyboardFocusOnly_data() { addControls(); }
    // Three checks: Tab shows focus, a click does not, and shortcut focus does.
    void focusRingShowsForKeyboardFocusOnly() {
        QFETCH(Factory, make);
        Host host(make());
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // Starting focus on before gives an unfocused baseline of the control.
        host.before->setFocus(Qt::OtherFocusReason);
        const QImage unfocused = render(host.control);

        QTest::keyClick(&host.window, Qt::Key_Tab);
        QVERIFY(host.control->hasFocus());
        QVERIFY2(looksDifferent(unfocused, render(host.control)), "Tab shows no focus");

        // A click leaves the control as it looks without focus (a click may toggle it: compare
        // with the same control after focus has left it).
        QTest::mouseClick(host.control, Qt::LeftButton);
        const QImage clicked = render(host.control);
        const bool focusedByClick = host.control->hasFocus();
        host.before->setFocus(Qt::OtherFocusReason);
        QVERIFY2(!looksDifferent(clicked, render(host.control)),
                 focusedByClick ? "a click shows a focus ring" : "focus left a mark");

        // Qt::ShortcutFocusReason counts as keyboard focus here, so the ring must show, unlike the
        // click above.
        host.control->setFocus(Qt::ShortcutFocusReason);
        const QImage byShortcut = render(host.control);
        host.before->setFocus(Qt::OtherFocusReason);
        QVERIFY2(looksDifferent(byShortcut, render(host.control)), "a shortcut shows no focus");
    }

    // A click that disables its own button (an action under way) moves focus to the next
    // control "by Tab"; that is no keyboard focus, so no ring shows there.
    void focusPassedOnByAClickShowsNoRing() {
        // Two kit buttons side by side; the second is the one that receives focus when the first
        // disables itself.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* clicked = new KitButton("Backup Now", NativeDashboardSuccessButtonStyle{true}.look());
        auto* next = new KitButton("Edit", NativeDashboardSecondaryButtonStyle{true}.look());
        row->addWidget(clicked, 0, Qt::AlignTop);
        row->addWidget(next, 0, Qt::AlignTop);
        // Disabling the focused button makes Qt pass focus to the next widget in the chain, which
        // is next.
        QObject::connect(clicked, &QPushButton::clicked, clicked, [clicked] { clicked->setEnabled(false); });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QImage unfocused = render(next);

        QTest::mouseClick(clicked, Qt::LeftButton);
        QVERIFY(!clicked->isEnabled());
        QVERIFY(next->hasFocus());
        QVERIFY2(!looksDifferent(unfocused, render(next)), "a click passed on a focus ring");

        // The keyboard brings the ring back.
        clicked->setEnabled(true);
        clicked->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
        QVERIFY2(looksDifferent(unfocused, render(next)), "Tab shows no focus");
    }

    void textsReachContrast_data() {
        QTest::addColumn<ContrastCase>("pair");
        for (const KitTone tone :
             {KitTone::success, KitTone::info, KitTone::attention, KitTone::critical, KitTone::neutral}) {
            // Tones are named by their integer value, so row names stay unique within each loop.
            const QByteArray name = QByteArray::number(int(tone));
            const KitBadge::Look badge = NativeDashboardStatusBadge::badgeLook(tone);
            QTest::newRow("status badge, tone " + name) << ContrastCase{badge.textColor, badge.fillColor};
            QTest::newRow("message text, tone " + name)
                << ContrastCase{KitTones::textColor(tone), KitTones::backgroundColor(tone)};
        }
        for (const DiagnosticsTone::Case tone : {DiagnosticsTone::success, DiagnosticsTone::attention,
                                                 DiagnosticsTone::info, DiagnosticsTone::neutral}) {
            const DiagnosticsStatusBadge badge(QStringLiteral("Ready"), tone);
            QTest::newRow("diagnostics badge, tone " + QByteArray::number(int(tone)))
                << ContrastCase{badge.look().textColor, badge.look().fillColor};
        }
        const KitBadge::Look version = NativeDashboardVersionBadge::badgeLook();
        QTest::newRow("version badge") << ContrastCase{version.textColor, version.fillColor};
        // The pressed fill is the fill at its pressed opacity. This is usually translucent, so the
        // test lays it over each surface before measuring.
        const auto pressed = [](const ButtonLook& look) {
            return ContrastCase{look.textColor, look.fillColor.withOpacity(look.pressedFillOpacity)};
        };
        QTest::newRow("secondary button") << pressed(NativeDashboardSecondaryButtonStyle{true}.look());
        QTest::newRow("danger button") << pressed(NativeDashboardDangerButtonStyle{true}.look());
        QTest::newRow("diagnostics button") << pressed(DiagnosticsSecondaryButtonStyle::look());
        // A transparent background means the text is measured directly against each surface.
        const SchemeColor none(Qt::transparent);
        namespace Dash = NativeDashboardPalette;
        for (const auto& [name, text] : QList<std::pair<const char*, SchemeColor>>{
                 {"dashboard primary", Dash::primaryTextColor()},
                 {"dashboard secondary", Dash::secondaryTextColor()},
                 {"dashboard sheet secondary", Dash::sheetSecondaryTextColor()},
                 {"dashboard metric title", Dash::metricSecondaryTextColor()},
                 {"dashboard history", Dash::historySecondaryTextColor()},
                 {"sheet primary", NativeLibrarySheetPalette::primaryTextColor()},
                 {"sheet secondary", NativeLibrarySheetPalette::secondaryTextColor()},
                 {"system label", SystemColors::label()},
                 {"system secondary label", SystemColors::secondaryLabel()}}) {
            QTest::newRow(name) << ContrastCase{text, none};
            // Metric titles stand on the card itself, never in the history box.
            if (text != Dash::metricSecondaryTextColor())
                QTest::newRow(QByteArray(name) + " in the history box")
                    << ContrastCase{text, Dash::historyBackgroundColor()};
        }
        for (const SetupPalette::Screen screen :
             {SetupPalette::Screen::welcome, SetupPalette::Screen::scan, SetupPalette::Screen::ready}) {
            // Each screen's palette holds plain colours per scheme. The rows pair them as
            // SchemeColor built from the dark palette and then the light one.
            const SetupPalette dark = SetupPalette::of(screen, true);
            const SetupPalette light = SetupPalette::of(screen, false);
            const QByteArray name = "wizard " + QByteArray::number(int(screen));
            QTest::newRow(name + " secondary")
                << ContrastCase{{dark.secondaryTextColor, light.secondaryTextColor}, none};
            QTest::newRow(name + " secondary on a card")
                << ContrastCase{{dark.secondaryTextColor, light.secondaryTextColor},
                                {dark.cardColor, light.cardColor}};
            QTest::newRow(name + " primary on a row")
                << ContrastCase{{dark.primaryTextColor, light.primaryTextColor}, {dark.rowColor, light.rowColor}};
        }
    }
    void textsReachContrast() {
        QFETCH(ContrastCase, pair);
        for (const bool dark : {false, true})
            for (const QColor& surface : surfaces(dark)) {
                // Contrast::over lays the possibly translucent background on the surface; a
                // transparent one leaves the surface itself. The failure message gives both
                // colours, the scheme and the ratio to two decimals.
                const QColor background = Contrast::over(pair.background.resolved(dark), surface);
                const double ratio = Contrast::ratio(pair.text.resolved(dark), background);
                QVERIFY2(ratio >= Contrast::minimumRatio,
                         qPrintable(QStringLiteral("%1 on %2 (%3): %4")
                                        .arg(pair.text.resolved(dark).name(QColor::HexArgb),
                                             background.name(), dark ? "dark" : "light")
                                        .arg(ratio, 0, 'f', 2)));
            }
    }

    // Only the override is set here, not the palette; cleanup restores both afterwards.
    void wizardTintedTextsReachContrast() {
        // The wizard's tinted texts are worked out when drawn, for the scheme of the moment.
        for (const bool dark : {false, true}) {
            Appearance::setOverride(dark ? Scheme::Dark : Scheme::Light);
            for (const auto& [tint, fillOpacity] : QList<std::pair<QColor, qreal>>{
                     {SetupCheck::color(SetupCheck::Status::ok), 0.16},
                     {SetupCheck::color(SetupCheck::Status::failed), 0.16},
                     {SetupCheck::color(SetupCheck::Status::checking), 0.16},
                     {Appearance::secondaryLabel(), 0.12},
                     {SetupSystemColors::gray(), 0.22},
                     {SetupSystemColors::blue(), 0.22}}) {
                // Each tint becomes a translucent fill at its listed opacity. readableOn then
                // picks the text for that tint and fill, and the fill is laid over every surface
                // before the ratio is taken.
                const QColor fill = SchemeColor::withOpacity(tint, fillOpacity);
                const QColor text = SetupSystemColors::readableOn(tint, fill);
                for (const QColor& surface : surfaces(dark))
                    QVERIFY2(Contrast::ratio(text, Contrast::over(fill, surface)) >= Contrast::minimumRatio,
                             qPrintable(tint.name()));
            }
        }
    }

    void readableTextKeepsItsHue() {
        // Only the depth changes: a darkened green stays green, and a readable colour is left alone.
        for (const KitTone tone : {KitTone::success, KitTone::info, KitTone::attention, KitTone::critical}) {
            // The light variants of the label and text colours are compared. The text must be
            // darker, and its HSL hue must stay within 0.02 of the label's on the 0–1 scale, about
            // 7 degrees.
            const QColor given = KitTones::labelColor(tone).light;
            const QColor text = KitTones::textColor(tone).light;
            QVERIFY(text.lightnessF() < given.lightnessF());
            QVERIFY2(qAbs(text.hslHueF() - given.hslHueF()) < 0.02, qPrintable(given.name()));
        }
        // Moved toward the label colour no further than the surface needs.
        for (const QColor& surface : {SchemeColor::srgb(0.95, 0.97, 0.98), SchemeColor::srgb(0.02, 0.05, 0.07)})
            for (const QColor& tint : {SystemColors::brandRed().light, SystemColors::infoTint().light,
                                       SystemColors::red().light})
                if (Contrast::ratio(tint, surface) < Contrast::minimumRatio) {
                    // Only tints that miss the minimum on a surface are checked. The readable
                    // colour must reach the minimum yet stay below minimum + 0.25, so it moves no
                    // further than needed.
                    const double reached = Contrast::ratio(Contrast::readable(tint, surface), surface);
                    QVERIFY2(reached >= Contrast::minimumRatio && reached < Contrast::minimumRatio + 0.25,
                             qPrintable(tint.name() + " on " + surface.name()));
                }
        // Black on white already passes, so readable must return it unchanged.
        QCOMPARE(Contrast::readable(Qt::black, Qt::white), QColor(Qt::black));
        // Near-equal greys, 40 on 30, start far below the minimum, and readable must still reach
        // it.
        QVERIFY(Contrast::ratio(Contrast::readable(QColor(40, 40, 40), QColor(30, 30, 30)), QColor(30, 30, 30)) >=
                Contrast::minimumRatio);
    }
};

// QTEST_MAIN builds the QApplication the widgets need. The .moc include is needed because Q_OBJECT
// is declared in this .cpp file.
QTEST_MAIN(KitLookTest)
#include "tst_kit_look.moc"
