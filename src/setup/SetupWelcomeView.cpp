/*
 * Builds the wizard's first screen from small helper functions that each return one widget or
 * layout. Colours are passed as closures over the welcome palette, so each one is looked up when
 * the closure runs. The constructor hands a sidebar and a content area to the shared screen
 * assembler, then binds the default action to the start button. The content puts a fixed-width
 * welcome column (headline, three feature rows, start button) beside a fixed-width information
 * panel of three titled sections split by hairlines. The start button's clicked signal is what
 * reaches the caller's callback, and the default action only clicks that button.
 */
#include "SetupWelcomeView.h"

#include "AccessibleRole.h"
#include "Appearance.h"
#include "Fonts.h"
#include "MakerLogoView.h"
#include "SetupButton.h"
#include "SetupPalette.h"
#include "SetupScreenLayout.h"
#include "SetupSidebarItem.h"
#include "SetupSymbolView.h"
#include "SetupSystemColors.h"
#include "SetupText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using SetupScreenLayout::localized;

using Screen = SetupPalette::Screen;

// Wraps the palette role lookup for the welcome screen, so every helper below reads its colours
// the same way.
std::function<QColor()> color(QColor SetupPalette::*member) {
    return SetupPalette::role(Screen::welcome, member);
}

// A positive lineSpacing picks the wrapped-text helper with that much extra spacing; zero or less
// gives a plain label. For example, a feature detail passes 2 and wraps, while its title passes
// nothing.
SetupText* text(const QString& value, qreal points, QFont::Weight weight, std::function<QColor()> tint,
                QWidget* parent, qreal lineSpacing = 0) {
    if (lineSpacing > 0)
        return SetupScreenLayout::wrappedText(value, points, weight, std::move(tint), parent, lineSpacing);
    return SetupScreenLayout::text(value, points, weight, std::move(tint), parent);
}

QWidget* hairline(Qt::Orientation orientation, QWidget* parent) {
    return SetupScreenLayout::hairline(Screen::welcome, orientation, parent);
}

QWidget* makerLogo(QWidget* parent) {
    // The mark sits below the kit, so the wizard says how it is published: as one label.
    AccessibleRole::publish("ORVELLELabsLogo", QAccessible::StaticText);
    QWidget* logo = new ORVELLELabsLogo(parent);
    logo->setObjectName(QStringLiteral("setupMakerLogo"));
    // The mark keeps a fixed 150 by 82 size whatever the sidebar's width.
    logo->setFixedSize(150, 82);
    return logo;
}

// One feature row: a tinted tile with the symbol, the title and the detail.
QWidget* featureRow(const QString& title, const QString& detail, const QString& symbol,
                    std::function<QColor()> tint, QWidget* parent) {
    // The row puts the symbol tile on the left, 16 away from a column with the title above the
    // detail.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* tile = new SetupSymbolView(symbol, 20, tint, QSize(32, 32), row);
    tile->setTile(
        [tint] {
            // The appearance is checked each time the fill is asked for, so the tile's opacity
            // follows the current scheme: the tint at 0.20 in dark mode and 0.14 in light mode.
            const bool dark = Appearance::isDark();
            return SchemeColor::withOpacity(tint(), dark ? 0.20 : 0.14);
        },
        8);
    // AlignTop keeps the tile level with the title when the detail wraps onto several lines.
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(text(title, 14, QFont::Bold, color(&SetupPalette::primaryTextColor), row));
    texts->addWidget(text(detail, 12, QFont::Normal, color(&SetupPalette::secondaryTextColor), row, 2));
    // Stretch 1 gives the text column all spare width in the row.
    layout->addLayout(texts, 1);
    return row;
}

// Puts a heading in the blue accent text colour above content built elsewhere, 16 apart.
QWidget* infoSection(const QString& title, QWidget* content, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(text(title, 14, QFont::Bold, color(&SetupPalette::blueAccentText), section));
    // The panel creates each section's content without a parent, so this call is what makes the
    // section its owner.
    content->setParent(section);
    layout->addWidget(content);
    return section;
}

// One checklist line: a green filled checkmark in a 21 by 21 box, then the title with stretch 1.
QWidget* expectationRow(const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SetupSymbolView(QStringLiteral("checkmark.circle.fill"), 18,
                                          &SetupSystemColors::green, QSize(21, 21), row));
    layout->addWidget(text(title, 14, QFont::Medium, color(&SetupPalette::primaryTextColor), row), 1);
    return row;
}

// Installs a zero-margin vertical layout on owner; callers that need margins set them afterwards,
// as the info panel does.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

SetupWelcomeView::SetupWelcomeView(std::function<void()> startQuickSetup, QWidget* parent)
    : SetupBackground(color(&SetupPalette::backgroundColor), parent),
      m_startQuickSetup(std::move(startQuickSetup)) {
    setObjectName(QStringLiteral("setupWelcomeView"));
    // Both builders run before assemble, and makeContent sets m_startButton, which the default
    // action below dereferences, so the action must be bound after this line.
    SetupScreenLayout::assemble(this, Screen::welcome, makeSidebar(), makeContent());

    // The default action clicks the button rather than calling the callback directly, so Return
    // takes the same path as a mouse press, including the empty-callback check.
    SetupScreenLayout::setDefaultAction(this, [this] { m_startButton->click(); });
}

QWidget* SetupWelcomeView::makeSidebar() {
    SetupBackground* sidebar =
        SetupScreenLayout::sidebar(Screen::welcome, QStringLiteral("setupWelcomeSidebar"), this);
    QVBoxLayout* layout = SetupScreenLayout::sidebarLayout(sidebar);
    layout->addSpacing(18);
    layout->addWidget(makerLogo(sidebar), 0, Qt::AlignHCenter);
    layout->addSpacing(18);

    auto* entries = new QVBoxLayout;
    entries->setSpacing(8);
    entries->setContentsMargins(8 - SetupSidebarItem::barInset, 0, 8, 0);
    // This red is copied once as a value, unlike the closures used elsewhere, so the sidebar items
    // keep the colour that was current when they were built.
    const QColor red = SetupPalette::current(Screen::welcome).redAccent;
    const struct {
        const char* title;
        const char* symbol;
    } items[] = {{"Quick Setup", "speedometer"},
                 {"Backup", "rectangle.stack.badge.plus"},
                 {"Restore", "arrow.clockwise.square"},
                 {"Logs", "doc.text"},
                 {"Settings", "gearshape"}};
    // Five entries are created; the selected flag is set only for the one whose untranslated title
    // is "Quick Setup".
    for (const auto& item : items) {
        const QString title = QString::fromUtf8(item.title);
        entries->addWidget(new SetupSidebarItem(title, QString::fromUtf8(item.symbol),
                                                title == QLatin1String("Quick Setup"), red, sidebar));
    }
    layout->addLayout(entries);
    SetupScreenLayout::addProductCard(sidebar, Screen::welcome);
    return sidebar;
}

QWidget* SetupWelcomeView::makeContent() {
    auto* content = new QWidget(this);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(30, 29, 32, 0);
    layout->setSpacing(34);
    layout->addWidget(makeWelcomeColumn());
    layout->addWidget(makeInfoPanel());
    // The trailing stretch keeps both fixed-width parts packed to the left when the window grows
    // wider.
    layout->addStretch(1);
    return content;
}

QWidget* SetupWelcomeView::makeWelcomeColumn() {
    auto* welcome = new QWidget(this);
    // A fixed 430 width fixes where the wrapped lines break.
    welcome->setFixedWidth(430);
    auto* layout = column(welcome, 0);
    const auto primary = color(&SetupPalette::primaryTextColor);
    const auto red = color(&SetupPalette::redAccent);
    layout->addWidget(
        text(localized("Quick Setup"), 13, QFont::DemiBold, color(&SetupPalette::redAccentText), welcome));
    layout->addSpacing(14);
    layout->addWidget(text(localized("Welcome to"), 25, QFont::Bold, primary, welcome));
    layout->addSpacing(2);
    auto* name = new QHBoxLayout;
    name->setSpacing(8);
    // Baseline alignment lines up the 29-point Black and Bold halves of the name on one baseline.
    name->addWidget(text(localized("KOLVANE"), 29, QFont::Black, red, welcome), 0, Qt::AlignBaseline);
    name->addWidget(text(localized("Project Backup"), 29, QFont::Bold, primary, welcome), 0,
                    Qt::AlignBaseline);
    name->addStretch(1);
    layout->addLayout(name);
    layout->addSpacing(12);
    // The explicit line break in the source text fixes where the first line ends; the spacing of 3
    // selects wrapped text.
    layout->addWidget(
        text(localized("This quick setup will configure your system\nfor reliable Halvik Project "
                       "Server backups."),
             14, QFont::Normal, color(&SetupPalette::secondaryTextColor), welcome, 3));
    layout->addSpacing(28);

    auto* features = new QVBoxLayout;
    features->setSpacing(22);
    features->addWidget(featureRow(localized("Automatic Detection"),
                                   localized("We automatically detect your environment\nand verify all "
                                             "required components."),
                                   QStringLiteral("checkmark.shield.fill"), &SetupSystemColors::green,
                                   welcome));
    features->addWidget(featureRow(localized("Safe & Secure"),
                                   localized("Your backups are secure, encrypted, and\nstored only at the "
                                             "locations you choose."),
                                   QStringLiteral("shield.lefthalf.filled"), &SetupSystemColors::blue,
                                   welcome));
    features->addWidget(featureRow(localized("Ready in Minutes"),
                                   localized("Get up and running in just a few steps."),
                                   QStringLiteral("clock.fill"), &SetupSystemColors::orange, welcome));
    layout->addLayout(features);
    layout->addSpacing(34);

    // This assignment is the m_startButton that the constructor's default action relies on.
    m_startButton = new SetupButton(SetupButton::Look::welcomeStart, localized("Start Quick Setup"), welcome);
    m_startButton->setObjectName(QStringLiteral("setupStartQuickSetupButton"));
    connect(m_startButton, &QAbstractButton::clicked, this, [this] {
        // An empty std::function may be passed in; calling it would throw, so a click then does
        // nothing.
        if (m_startQuickSetup)
            m_startQuickSetup();
    });
    layout->addWidget(m_startButton);
    layout->addStretch(1);
    return welcome;
}

QWidget* SetupWelcomeView::makeInfoPanel() {
    auto* panel = new SetupSurface(this);
    panel->setObjectName(QStringLiteral("setupWelcomeInfoPanel"));
    panel->setFill(color(&SetupPalette::cardColor));
    panel->setBorder(color(&SetupPalette::borderColor));
    panel->setRadius(10);
    // The shadow's alpha follows the scheme (0.25 dark, 0.08 light) and is drawn with 18 and an
    // offset of 10 downwards.
    panel->setShadow({[] {
                          const bool dark = Appearance::isDark();
                          return QColor::fromRgbF(0, 0, 0, dark ? 0.25f : 0.08f);
                      },
                      18, QPointF(0, 10)});
    panel->setFixedWidth(280);
    panel->setMinimumHeight(610);
    // The panel is 280 wide and at least 610 high, and it may grow taller but never wider.
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    auto* layout = column(panel, 0);
    layout->setContentsMargins(34, 40, 34, 28);
    const auto primary = color(&SetupPalette::primaryTextColor);

    // This widget is created without a parent; infoSection reparents it into its section.
    auto* next = new QWidget;
    auto* nextLayout = column(next, 12);
    nextLayout->addWidget(text(localized("We will run a complete system check to make sure everything is "
                                         "ready for your first backup."),
                               14, QFont::Normal, primary, next, 5));
    nextLayout->addWidget(
        text(localized("This takes less than a minute."), 14, QFont::Normal, primary, next, 5));
    layout->addWidget(infoSection(localized("WHAT HAPPENS NEXT"), next, panel));

    // The lambda captures layout by reference and adds 24, a hairline, then 24. It is called only
    // between sections, twice for three sections.
    const auto divider = [&] {
        layout->addSpacing(24);
        layout->addWidget(hairline(Qt::Horizontal, panel));
        layout->addSpacing(24);
    };
    divider();
    auto* expect = new QWidget;
    auto* expectLayout = column(expect, 13);
    // These titles go through fromUtf8 rather than localized, unlike the section headings.
    for (const char* title :
         {"Automatic detection", "Safe & read-only checks", "Clear results", "No system changes"})
        expectLayout->addWidget(expectationRow(QString::fromUtf8(title), expect));
    layout->addWidget(infoSection(localized("YOU CAN EXPECT"), expect, panel));
    divider();

    auto* reliability = new QWidget;
    auto* reliabilityLayout = column(reliability, 0);
    reliabilityLayout->addWidget(
        text(localized("KOLVANE Project Backup is designed to protect your projects, "
                       "libraries and data - every single day."),
             14, QFont::Normal, primary, reliability, 5));
    reliabilityLayout->addSpacing(22);
    // A 54-point symbol centred in a 62 by 62 box.
    reliabilityLayout->addWidget(new SetupSymbolView(QStringLiteral("checkmark.shield"), 54,
                                                     &SetupSystemColors::green, QSize(62, 62), reliability),
                                 0, Qt::AlignHCenter);
    layout->addWidget(infoSection(localized("BUILT FOR RELIABILITY"), reliability, panel));
    // The final stretch keeps the sections packed at the top when the panel grows past its 610
    // minimum.
    layout->addStretch(1);
    return panel;
}
