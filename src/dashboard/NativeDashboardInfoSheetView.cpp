/*
 * Builds a fixed-width modal dialog from an info-sheet model. The icon tile and the title and
 * message sit side by side above a right-aligned Cancel and Open Legacy Dashboard pair. Cancel
 * only rejects. The legacy button rejects and then calls the stored callback. The height is fixed
 * once from the laid-out content at 460 px, and paintEvent fills the background from the palette.
 */
#include "NativeDashboardInfoSheetView.h"

#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace NativeDashboardParts;

NativeDashboardInfoSheetView::NativeDashboardInfoSheetView(const NativeDashboardInfoSheetModel& model,
                                                           std::function<void()> openLegacyDashboard,
                                                           QWidget* parent)
    : QDialog(parent), m_model(model), m_openLegacyDashboard(std::move(openLegacyDashboard)) {
    setObjectName(QStringLiteral("infoSheet"));
    setWindowTitle(model.title);
    setFixedWidth(460);
    // paintEvent resolves the background colour each time it paints, so a repaint on a scheme
    // change is enough to switch the colour.
    repaintOnSchemeChange(this);

    auto* icon = new SymbolView(model.systemImage, 20, NativeDashboardPalette::accentColor());
    icon->setObjectName(QStringLiteral("infoSheetIcon"));
    icon->setFrameSize(QSize(40, 40));
    // The tile behind the icon is the accent colour at 13% opacity, so the icon sits on a faint
    // tint of its own colour.
    icon->setTileColor(NativeDashboardPalette::accentColor().withOpacity(0.13));
    KitLabel* title = label(model.title, Fonts::system(20, QFont::Bold),
                            NativeDashboardPalette::primaryTextColor(), QStringLiteral("infoSheetTitle"));
    KitLabel* message =
        label(model.message, Fonts::system(13, QFont::Medium),
              NativeDashboardPalette::sheetSecondaryTextColor(), QStringLiteral("infoSheetMessage"));
    // A maximum of 0 lines lets the message wrap. setFixedHeight below measures the wrapped
    // height.
    message->setMaximumLines(0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(title);
    texts->addWidget(message);
    auto* content = new QHBoxLayout;
    content->setSpacing(14);
    content->addWidget(icon, 0, Qt::AlignTop);
    content->addLayout(texts, 1);

    // The empty symbol gives a text-only button.
    m_cancel = button(QStringLiteral("Cancel"), {}, NativeDashboardSecondaryButtonStyle{}.look(),
                      QStringLiteral("Close this message."), QStringLiteral("cancelButton"));
    m_openLegacy = NativeDashboardParts::openLegacyDashboardButton(false);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_openLegacy, &QAbstractButton::clicked, this, [this] {
        // Dismiss first, then open: the callback may present something over the window.
        reject();
        // An empty callback is skipped, so the button still closes the sheet but opens nothing.
        if (m_openLegacyDashboard)
            m_openLegacyDashboard();
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_openLegacy);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);
    stack->addLayout(content);
    stack->addLayout(buttons);
    // Fixed width; the message wraps and the sheet grows to its full height.
    setFixedHeight(stack->totalHeightForWidth(460));
}

// The palette colour is resolved at paint time, which is why the scheme-change repaint above is
// all a scheme switch needs.
void NativeDashboardInfoSheetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), NativeDashboardPalette::backgroundColor().resolved());
}
