#include "SetupProductCard.h"

#include "AccessibleRole.h"
#include "Fonts.h"
#include "SetupScreenLayout.h"
#include "SetupSystemColors.h"
#include "SetupText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using SetupScreenLayout::localized;

SetupProductCard::SetupProductCard(SetupPalette::Screen screen, QWidget* parent)
    : QWidget(parent), m_screen(screen) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("SetupProductCard", QAccessible::Grouping);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto primary = [screen] {
        return SetupPalette::current(screen).primaryTextColor;
    };
    const auto secondary = [screen] {
        return SetupPalette::current(screen).secondaryTextColor;
    };
    // The name wraps rather than being cut where the sidebar is too narrow for it.
    auto* name =
        new SetupText(localized("KOLVANE Project Backup"), Fonts::system(12, QFont::DemiBold), primary);
    name->setObjectName(QStringLiteral("productName"));
    name->setWordWrap(true);
    auto* version = new SetupText(QStringLiteral("v1.0.0"), Fonts::system(11, QFont::Normal), secondary);
    version->setObjectName(QStringLiteral("productVersion"));
    m_status = new SetupText(statusText(), Fonts::system(12, QFont::Medium), secondary);
    m_status->setObjectName(QStringLiteral("productStatus"));

    // Room for the dot and the gap after it; a box layout puts no spacing next to a spacer.
    auto* status = new QHBoxLayout;
    status->setSpacing(0);
    status->addSpacing(dotSize + 6);
    status->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(7);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addLayout(status);
    setNeedsAttention(false);
}

void SetupProductCard::setNeedsAttention(bool on) {
    m_needsAttention = on;
    m_status->setText(statusText());
    setAccessibleName(localized("KOLVANE Project Backup"));
    setAccessibleDescription(QStringLiteral("v1.0.0, ") + statusText());
    update();
}

QString SetupProductCard::statusText() const {
    return m_needsAttention ? localized("Needs Attention") : localized("Ready");
}

void SetupProductCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SetupPalette palette = SetupPalette::current(m_screen);
    painter.setPen(QPen(palette.borderColor, 1));
    painter.setBrush(palette.cardColor);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The status dot sits in the room the status line keeps before its text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_needsAttention ? SetupSystemColors::red() : SetupSystemColors::green());
    const qreal centre = m_status->geometry().center().y() + 0.5;
    painter.drawEllipse(QRectF(14, centre - dotSize / 2.0, dotSize, dotSize));
}
