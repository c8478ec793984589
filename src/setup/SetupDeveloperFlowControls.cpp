/*
 * Builds the wizard's developer bar: a "Dev" caption, a thin divider, a back button, a centred
 * screen code and a forward button, painted as a rounded translucent panel with a drop shadow. The
 * owner passes the two navigation callbacks at construction and calls setScreen whenever the shown
 * screen changes; currentScreen reads the code back from its label. Colours are fetched on each
 * paint, and the shadow tint is reset on each scheme change notice, so the bar follows light and
 * dark mode without being rebuilt.
 */
#include "SetupDeveloperFlowControls.h"

#include "Appearance.h"
#include "Fonts.h"
#include "SetupButton.h"
#include "SetupPalette.h"
#include "SetupScreenLayout.h"
#include "SetupSurface.h"
#include "SetupText.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace {

using SetupScreenLayout::localized;

// Returns a colour source, not a colour: each call reads the current scheme, so the caption and
// divider change with the mode. For opacity 0.62 it yields the scheme's text colour at 62% alpha.
std::function<QColor()> text(qreal opacity) {
    return [opacity] {
        QColor color = SetupPalette::textColor(Appearance::isDark());
        color.setAlphaF(opacity);
        return color;
    };
}

} // namespace

SetupDeveloperFlowControls::SetupDeveloperFlowControls(std::function<void()> goBack,
                                                       std::function<void()> goForward, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("setupDeveloperFlowControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto* dev = new SetupText(localized("Dev"), Fonts::system(10, QFont::Bold), text(0.62), this);
    row->addWidget(dev);
    auto* divider = new SetupSurface(this);
    divider->setFill(text(0.16));
    divider->setFixedSize(1, 16);
    row->addWidget(divider);
    m_back = new SetupButton(SetupButton::Look::developerBack, localized("Previous first-run screen"), this);
    m_back->setObjectName(QStringLiteral("setupDeveloperBackButton"));
    m_back->setToolTip(localized("Previous first-run screen"));
    connect(m_back, &QAbstractButton::clicked, this, [goBack] { goBack(); });
    row->addWidget(m_back);
    m_screen = new SetupText(QString(), Fonts::system(11, QFont::DemiBold), text(0.82), this);
    m_screen->setObjectName(QStringLiteral("setupDeveloperScreenCode"));
    m_screen->setFixedWidth(42);
    m_screen->setAlignment(Qt::AlignCenter);
    row->addWidget(m_screen);
    m_next = new SetupButton(SetupButton::Look::developerNext, localized("Next"), this);
    m_next->setObjectName(QStringLiteral("setupDeveloperNextButton"));
    m_next->setToolTip(localized("Next first-run screen"));
    connect(m_next, &QAbstractButton::clicked, this, [goForward] { goForward(); });
    row->addWidget(m_next);
    setFixedHeight(32);
    // The shadow is an effect drawn outside the widget, so the widget is exactly the bar and
    // takes clicks only there: whatever the shadow lies on stays clickable.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
    // The shadow colour is set once now and again on every scheme change; the connection has this
    // bar as its context, so it ends when the bar is destroyed.
    const auto recolour = [shadow] {
        shadow->setColor(QColor::fromRgbF(0, 0, 0, Appearance::isDark() ? 0.24f : 0.08f));
    };
    recolour();
    connect(Appearance::notifier(), &AppearanceNotifier::schemeChanged, this, recolour);
}

void SetupDeveloperFlowControls::setScreen(const QString& currentScreen, bool canGoBack,
                                           const QString& nextLabel) {
    m_screen->setText(currentScreen);
    m_back->setEnabled(canGoBack);
    m_next->setText(nextLabel);
    m_next->setAccessibleName(nextLabel);
    // The next button's width depends on its label, so its size hint is renewed first; adjustSize
    // then fits the bar to the new width while the fixed 32-pixel height stays.
    m_next->updateGeometry();
    adjustSize();
}

QString SetupDeveloperFlowControls::currentScreen() const {
    return m_screen->text();
}

void SetupDeveloperFlowControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark();
    const QRectF bar = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor::fromRgbF(0, 0, 0, 0.42f) : QColor::fromRgbF(1, 1, 1, 0.72f));
    painter.drawRoundedRect(bar, 8, 8);
    painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0, 0, 0, 0.12f), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is inset by half a pixel so its 1-pixel stroke lies on whole pixels instead of
    // blurring across two.
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
