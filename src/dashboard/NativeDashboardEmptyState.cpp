/*
 * Builds the panel that fills the library section when there are no libraries: an orange icon, a
 * bold title, a wrapping explanation and an Open Legacy Dashboard button that calls the supplied
 * callback. All of it sits in one column with 18 px margins, and the button sits on its own row,
 * pushed left by a trailing stretch.
 */
#include "NativeDashboardEmptyState.h"

#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace NativeDashboardParts;

NativeDashboardEmptyState::NativeDashboardEmptyState(std::function<void()> openLegacyDashboard,
                                                     QWidget* parent)
    : RoundedPanel(parent) {
    setObjectName(QStringLiteral("emptyState"));
    setFillColor(NativeDashboardPalette::panelColor());
    setBorderColor(NativeDashboardPalette::borderColor());

    // The icon uses one fixed sRGB orange rather than a palette colour.
    auto* icon = new SymbolView(QStringLiteral("square.stack.3d.up.slash"), 26,
                                SchemeColor(SchemeColor::srgb(1.00, 0.63, 0.18)));
    icon->setAccessibleName(QStringLiteral("No Project Libraries"));
    KitLabel* title = label(QStringLiteral("No Project Libraries found."), Fonts::system(18, QFont::Bold),
                            NativeDashboardPalette::primaryTextColor(), QStringLiteral("emptyStateTitle"));
    KitLabel* text =
        label(QStringLiteral("The native dashboard will show your protected Project Libraries as "
                             "soon as they are available."),
              Fonts::system(13, QFont::Medium), NativeDashboardPalette::sheetSecondaryTextColor(),
              QStringLiteral("emptyStateText"));
    // A maximum of 0 lines lets the explanation wrap onto as many lines as it needs, instead of
    // being elided on one line like a plain label.
    text->setMaximumLines(0);
    m_openLegacy = NativeDashboardParts::openLegacyDashboardButton(false);
    // The callback is moved into the lambda and tested on every click, so an empty std::function
    // makes the button do nothing rather than throw bad_function_call.
    connect(m_openLegacy, &QAbstractButton::clicked, this,
            [openLegacyDashboard = std::move(openLegacyDashboard)] {
                if (openLegacyDashboard)
                    openLegacyDashboard();
            });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(12);
    stack->addWidget(icon, 0, Qt::AlignLeft);
    stack->addWidget(title);
    stack->addWidget(text);
    // The 4 px top margin adds space between the text and the button on top of the stack's 12 px
    // spacing.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->addWidget(m_openLegacy);
    buttonRow->addStretch(1);
    stack->addLayout(buttonRow);
}
