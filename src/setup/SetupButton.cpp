/*
 * Draws the wizard's buttons from a per-look table of font, symbol, padding, height and spacing.
 * The constructor fixes the size or height from it, sizeHint measures the label against it, and
 * paintEvent paints the look's background, the focus ring, then the label and symbol, reading
 * colours from the current scheme on each paint. Only the ready screen's primary look animates,
 * easing a progress value between 0 and 1 that both shrinks the button and fades its gradient. A
 * forced press holds any look in its pressed state and blocks the mouse.
 */
#include "SetupButton.h"

#include "Appearance.h"
#include "ButtonKeys.h"
#include "Contrast.h"
#include "FocusRing.h"
#include "SchemeColor.h"
#include "Fonts.h"
#include "SetupPalette.h"
#include "SetupSystemColors.h"
#include "SymbolIcon.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {


// The quiet fill of the scan and ready screens' secondary buttons.
QColor quietFill(bool pressed) {
    // Pressing deepens the overlay: white at 12% rather than 7% in dark, black at 10% rather than
    // 5% in light.
    if (Appearance::isDark())
        return QColor::fromRgbF(1, 1, 1, pressed ? 0.12f : 0.07f);
    return QColor::fromRgbF(0, 0, 0, pressed ? 0.10f : 0.05f);
}

} // namespace

SetupButton::SetupButton(Look look, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_look(look) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::track(this);
    const Metrics m = metrics();
    // These two looks have fixed sizes that match sizeHint; the others fix only the height and
    // take their width from sizeHint.
    if (look == Look::welcomeStart)
        setFixedSize(240, 38);
    else if (look == Look::developerBack)
        setFixedSize(22, 22);
    else
        setFixedHeight(m.height);
    if (look == Look::readyPrimary) {
        m_pressAnimation.setDuration(pressAnimationMilliseconds);
        m_pressAnimation.setEasingCurve(QEasingCurve::OutQuad);
        connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_pressProgress = value.toReal();
            update();
        });
        // Both signals go to animatePress, which reads isDown to choose the direction, so press
        // and release share one slot.
        connect(this, &QAbstractButton::pressed, this, &SetupButton::animatePress);
        connect(this, &QAbstractButton::released, this, &SetupButton::animatePress);
    }
}

void SetupButton::animatePress() {
    // A forced press keeps the target at 1 even after the mouse lets go.
    const qreal target = isDown() || m_forcedPressed ? 1.0 : 0.0;
    m_pressAnimation.stop();
    // With reduced motion, or while hidden where no frames would be seen, the progress jumps
    // straight to the target.
    if (Appearance::reduceMotion() || !isVisible()) {
        m_pressProgress = target;
        update();
        return;
    }
    // Starting from the current progress lets a release during the press reverse from where it is:
    // released at 0.6, it runs from 0.6 to 0 over the full 200 ms.
    m_pressAnimation.setStartValue(m_pressProgress);
    m_pressAnimation.setEndValue(target);
    m_pressAnimation.start();
}

QColor SetupButton::tint() const {
    // Without a tint function this uses the same sRGB values as SystemColors::brandBlue; the
    // function is called on each read, so the tint follows scheme changes.
    return m_tint ? m_tint() : QColor::fromRgbF(0.18f, 0.55f, 1.0f);
}

bool SetupButton::event(QEvent* event) {
    // A focused button takes Return before the screen's default action does.
    return ButtonKeys::handle(this, event) || QAbstractButton::event(event);
}

void SetupButton::setTint(ColorFn tint) {
    m_tint = std::move(tint);
    update();
}

void SetupButton::setForcedPressed(bool on) {
    m_forcedPressed = on;
    // A forced press also stops the mouse from pressing it again.
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    if (m_look == Look::readyPrimary)
        animatePress();
    update();
}

SetupButton::Metrics SetupButton::metrics() const {
    switch (m_look) {
    case Look::welcomeStart:
        return {Fonts::system(14, QFont::Bold), QStringLiteral("arrow.right"), 17, 22, 38, 0};
    case Look::scanSecondary:
        return {Fonts::system(12, QFont::Medium), {}, 0, 14, 30, 0};
    case Look::scanRecovery:
        return {Fonts::system(12, QFont::Bold), {}, 0, 13, 30, 0};
    case Look::readyPrimary:
        return {Fonts::system(14, QFont::Bold), QStringLiteral("arrow.right"), 16, 20, 38, 14};
    case Look::readySecondary:
        return {Fonts::system(13, QFont::Bold), {}, 0, 20, 38, 0};
    case Look::developerBack:
        return {Fonts::system(11, QFont::Bold), QStringLiteral("chevron.left"), 11, 0, 22, 0};
    case Look::developerNext:
        break;
    }
    // Fields follow Metrics order: font, symbol, symbolPoints, padding, height, spacing.
    // developerNext breaks out of the switch to reach this value.
    return {Fonts::system(11, QFont::Bold), QStringLiteral("chevron.right"), 10, 0, 22, 4};
}

QSize SetupButton::sizeHint() const {
    if (m_look == Look::welcomeStart)
        return {240, 38};
    if (m_look == Look::developerBack)
        return {22, 22};
    const Metrics m = metrics();
    // Example: readyPrimary with a 100-point label gives 100 + 2 × 20 = 140, plus 14 spacing and
    // ceil(16 × 1.15) = 19 for the arrow, 173 in all, so the hint is 174 × 38.
    qreal width = QFontMetricsF(m.font).horizontalAdvance(text()) + 2 * m.padding;
    if (!m.symbol.isEmpty())
        width += m.spacing + std::ceil(m.symbolPoints * 1.15);
    return {int(std::ceil(width)) + 1, m.height};
}

QColor SetupButton::labelColor() const {
    const bool dark = Appearance::isDark();
    switch (m_look) {
    case Look::welcomeStart:
    case Look::readyPrimary:
        return Qt::white;
    case Look::scanSecondary:
    case Look::readySecondary:
        return SetupPalette::textColor(dark);
    case Look::scanRecovery: {
        const QColor tint = this->tint();
        // Measured against the tint at 22%, the same opacity as this look's pressed fill.
        return SetupSystemColors::readableOn(tint, SchemeColor::withOpacity(tint, 0.22));
    }
    case Look::developerNext:
        // This look draws no fill, so the label is measured against transparency.
        return SetupSystemColors::readableOn(tint(), Qt::transparent);
    case Look::developerBack:
        break;
    }
    // developerBack is skipped by the whole-button fade in paintEvent, so it dims here instead:
    // 86% enabled, 28% disabled.
    return SchemeColor::withOpacity(SetupPalette::textColor(dark), isEnabled() ? 0.86 : 0.28);
}

void SetupButton::paintBackground(QPainter& painter, const QRectF& box, bool pressed) const {
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    switch (m_look) {
    case Look::welcomeStart: {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgbF(0.92f, 0.12f, 0.12f));
        gradient.setColorAt(1, QColor::fromRgbF(0.75f, 0.06f, 0.08f));
        painter.fillPath(shape, gradient);
        break;
    }
    case Look::readyPrimary: {
        // Fades to 84% at full press; at progress 0.5 it is 92%.
        const qreal opacity = 1.0 - 0.16 * m_pressProgress;
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        // Both ends deep enough for the white title to read.
        for (const auto& [stop, color] : {std::pair{0.0, QColor::fromRgbF(0.20f, 0.72f, 0.28f)},
                                          std::pair{1.0, QColor::fromRgbF(0.12f, 0.52f, 0.20f)}})
            gradient.setColorAt(stop, SchemeColor::withOpacity(Contrast::readable(color, Qt::white), opacity));
        painter.fillPath(shape, gradient);
        break;
    }
    case Look::scanSecondary:
    case Look::readySecondary:
        painter.fillPath(shape, quietFill(pressed));
        break;
    case Look::scanRecovery: {
        const QColor tint = this->tint();
        painter.fillPath(shape, SchemeColor::withOpacity(tint, pressed ? 0.22 : 0.14));
        QPainterPath outline;
        // Insetting by half a pixel keeps the 1-pixel outline inside the box and on pixel centres.
        outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.strokePath(outline, QPen(SchemeColor::withOpacity(tint, 0.32), 1));
        break;
    }
    case Look::developerBack:
    case Look::developerNext:
        break;
    }
}

void SetupButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Looks other than readyPrimary show a press only through this flag, not through the progress.
    const bool pressed = isDown() || m_forcedPressed;
    // The bare back chevron dims its own tint; every other look fades as a whole.
    if (!isEnabled() && m_look != Look::developerBack)
        painter.setOpacity(disabledOpacity);
    QRectF box = rect();
    if (m_look == Look::readyPrimary && m_pressProgress > 0) {
        // Shrinks about the centre by up to 1.5%: a 200-pixel-wide button draws 197 pixels wide at
        // full press. The click area stays the widget's rect.
        const qreal scale = 1.0 - 0.015 * m_pressProgress;
        const QPointF centre = box.center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    paintBackground(painter, box, pressed);
    FocusRing::paint(painter, this, box, 6);

    const Metrics m = metrics();
    const QColor color = labelColor();
    // Symbol side in logical pixels: 17 × 1.15 = 19.55 rounds to 20 for the welcome arrow.
    const int side = int(std::lround(m.symbolPoints * 1.15));
    QPixmap symbol;
    if (!m.symbol.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        // Rendered at device pixels and tagged with the ratio, so it draws at `side` logical
        // pixels without being scaled up.
        symbol = SymbolIcon::pixmap(m.symbol, color, int(side * ratio));
        symbol.setDevicePixelRatio(ratio);
    }
    // The back button draws only its centred chevron; its text serves as the accessible name.
    if (m_look == Look::developerBack) {
        painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), symbol,
                           QRectF(symbol.rect()));
        return;
    }
    painter.setFont(m.font);
    painter.setPen(color);
    const QRectF inner = box.adjusted(m.padding, 0, -m.padding, 0);
    if (m_look == Look::welcomeStart) {
        // Label at the leading edge, arrow at the trailing edge.
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.drawPixmap(QRectF(inner.right() - side, (height() - side) / 2.0, side, side), symbol,
                           QRectF(symbol.rect()));
        return;
    }
    const qreal textWidth = QFontMetricsF(m.font).horizontalAdvance(text());
    const qreal content = textWidth + (symbol.isNull() ? 0 : m.spacing + side);
    // Centres text and symbol as one group inside the padding: with an inner width of 134 and
    // content of 120, the group starts 7 in.
    const qreal left = inner.left() + (inner.width() - content) / 2;
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!symbol.isNull())
        painter.drawPixmap(QRectF(left + textWidth + m.spacing, (height() - side) / 2.0, side, side), symbol,
                           QRectF(symbol.rect()));
}
