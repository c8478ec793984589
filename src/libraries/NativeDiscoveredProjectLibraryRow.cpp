/*
 * Builds one found-library row: a name label and a status badge stacked on the left, and a button
 * on the right whose text, symbol, look, enabled state and tooltip come from buttonFor. The select
 * callback is connected only when that button is enabled, so disabled rows never call back.
 */
#include "NativeDiscoveredProjectLibraryRow.h"

#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeLibrarySheetPalette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Palette = NativeLibrarySheetPalette;

namespace {

// Everything that differs between the button's four states.
struct ButtonChoice {
    QString text;
    QString symbol;
    ButtonLook look;
    bool enabled;
    QString help;
};

// The checks run in order, so a library that is already added shows Already Added even when it
// also needs attention, and only an available library can show Selected.
ButtonChoice buttonFor(const NativeDiscoveredProjectLibrary& library, bool isSelected) {
    const ButtonLook secondary = NativeDashboardSecondaryButtonStyle{true}.look();
    if (library.alreadyAdded)
        return {NativeDiscoveredProjectLibraryRow::tr("Already Added"), QString(), secondary, false,
                NativeDiscoveredProjectLibraryRow::tr("This Project Library is already protected.")};
    if (library.needsAttention)
        return {NativeDiscoveredProjectLibraryRow::tr("Select"), QString(), secondary, false,
                NativeDiscoveredProjectLibraryRow::tr(
                    "This Project Library needs attention before it can be added.")};
    // Selected stays enabled, so clicking it again calls select once more.
    if (isSelected)
        return {NativeDiscoveredProjectLibraryRow::tr("Selected"), QStringLiteral("checkmark"),
                NativeDashboardSuccessButtonStyle{true}.look(), true,
                NativeDiscoveredProjectLibraryRow::tr("This Project Library is selected.")};
    return {NativeDiscoveredProjectLibraryRow::tr("Select"), QStringLiteral("plus"), secondary, true,
            NativeDiscoveredProjectLibraryRow::tr("Select this Project Library.")};
}

} // namespace

NativeDiscoveredProjectLibraryRow::NativeDiscoveredProjectLibraryRow(
    const NativeDiscoveredProjectLibrary& library, bool isSelected, std::function<void()> select,
    QWidget* parent)
    : RoundedPanel(parent), m_library(library) {
    setObjectName(QStringLiteral("discoveredLibraryRow"));
    // Assistive technology reads the row as the library's name, with its status as the
    // description.
    setAccessibleName(library.name);
    setAccessibleDescription(library.statusLabel());
    setFillColor(Palette::rowBackgroundColor());
    setBorderColor(Palette::rowBorderColor());

    m_name = new KitLabel(library.name);
    m_name->setObjectName(QStringLiteral("discoveredLibraryName"));
    m_name->setFont(Fonts::system(13, QFont::Bold));
    m_name->setColor(Palette::primaryTextColor());
    // Middle elision keeps both ends of a long name visible.
    m_name->setElideMode(Qt::ElideMiddle);
    m_badge = new NativeDashboardStatusBadge(library.statusLabel(), KitTones::from(library.statusTone()));
    m_badge->setObjectName(QStringLiteral("discoveredLibraryBadge"));

    const ButtonChoice choice = buttonFor(library, isSelected);
    m_button = new KitButton(choice.text, choice.look);
    m_button->setObjectName(QStringLiteral("discoveredLibraryButton"));
    m_button->setSymbolName(choice.symbol);
    m_button->setEnabled(choice.enabled);
    m_button->setToolTip(choice.help);
    // The button is not auto-default, so it is not made the default button when it takes focus.
    m_button->setAutoDefault(false);
    m_button->setAccessibleDescription(library.name);
    // The callback is moved into the connection; when the button is disabled it is never
    // connected.
    if (choice.enabled)
        connect(m_button, &QPushButton::clicked, this, [select = std::move(select)] { select(); });

    auto* text = new QWidget;
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(4);
    textLayout->addWidget(m_name);
    textLayout->addWidget(m_badge, 0, Qt::AlignLeft);
    // The name gives way before the button does.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
}
