/*
 * Builds the wizard's final screen: a sidebar with the finished steps and the product card, and a
 * content column with a success mark, headings, three summary cards, an information banner, a
 * settings placeholder note and two buttons. The library count, backup location and placeholder
 * visibility come from the shared SetupState and are reloaded by refresh whenever one of its three
 * matching signals fires. The day-dependent start and banner texts are recomputed from a clock on
 * each refresh and each show. The primary button and the Return key both go through
 * activatePrimary, which hands over to the dashboard once.
 */
#include "SetupReadyView.h"

#include "Appearance.h"
#include "Fonts.h"
#include "SetupButton.h"
#include "SetupPalette.h"
#include "SetupScanSidebarStep.h"
#include "SetupScreenLayout.h"
#include "SetupState.h"
#include "SetupSymbolView.h"
#include "SetupSystemColors.h"
#include "SetupText.h"
#include "SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using SetupScreenLayout::localized;

using Screen = SetupPalette::Screen;

// Every colour in the view is taken from the ready screen's palette through a function, so it is
// read again at paint time rather than fixed at construction.
std::function<QColor()> color(QColor SetupPalette::*member) {
    return SetupPalette::role(Screen::ready, member);
}

// Shared by the success disc and the summary-card symbol tiles: 18% in dark mode, 12% in light.
qreal tintOpacity() {
    return Appearance::isDark() ? 0.18 : 0.12;
}

using SetupScreenLayout::text;

// The green success mark: a faint disc, its outline and a check mark.
class SuccessMark : public QWidget {
public:
    explicit SuccessMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(86, 86);
        // Decorative: the heading beside it says the same.
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor green = SetupSystemColors::green();
        painter.setPen(QPen(SchemeColor::withOpacity(green, 0.34), 1));
        painter.setBrush(SchemeColor::withOpacity(green, tintOpacity()));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const int side = 46;
        // The check mark is rendered at device resolution and then tagged with the ratio so it
        // stays sharp: at ratio 2 the pixmap is 92 pixels wide and is drawn into the 46-pixel
        // square at (20, 20), centred in the 86-pixel disc.
        const qreal ratio = devicePixelRatioF();
        QPixmap mark = SymbolIcon::pixmap(QStringLiteral("checkmark"), green, int(side * ratio));
        mark.setDevicePixelRatio(ratio);
        painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), mark,
                           QRectF(mark.rect()));
    }
};

} // namespace

SetupReadyView::SetupReadyView(SetupState* state, std::function<void()> openDashboard,
                               std::function<void()> buttonActivated, QWidget* parent)
    : SetupBackground(color(&SetupPalette::backgroundColor), parent), m_state(state),
      m_openDashboard(std::move(openDashboard)), m_buttonActivated(std::move(buttonActivated)) {
    setObjectName(QStringLiteral("setupReadyView"));
    SetupScreenLayout::assemble(this, Screen::ready, makeSidebar(), makeContent());

    // Return is routed to the same handler as a click on the primary button, so it is subject to
    // the same once-only guard.
    SetupScreenLayout::setDefaultAction(this, [this] { activatePrimary(); });
    // Any of these three state changes reloads the screen; refresh is also called once below so
    // the first show already carries the values.
    for (auto signal : {&SetupState::readyProjectLibraryCountChanged, &SetupState::readyBackupLocationChanged,
                        &SetupState::isShowingSettingsPlaceholderChanged})
        connect(state, signal, this, &SetupReadyView::refresh);
    refresh();
}

QWidget* SetupReadyView::makeSidebar() {
    SetupBackground* sidebar =
        SetupScreenLayout::sidebar(Screen::ready, QStringLiteral("setupReadySidebar"), this);
    using State = SetupScanSidebarStep::State;
    // The ready screen marks the first two steps complete and itself as the active one.
    SetupScreenLayout::addSteps(sidebar, Screen::ready,
                                {{localized("Welcome"), State::complete},
                                 {localized("Preparing"), State::complete},
                                 {localized("Ready"), State::active}});
    SetupScreenLayout::addProductCard(sidebar, Screen::ready);
    return sidebar;
}

QWidget* SetupReadyView::makeContent() {
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 40, 24, 28);
    layout->setSpacing(0);
    const auto primary = color(&SetupPalette::primaryTextColor);
    const auto secondary = color(&SetupPalette::secondaryTextColor);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(28);
    headline->addWidget(new SuccessMark(content), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(text(localized("You're Ready"), 28, QFont::Bold, primary, content));
    titles->addWidget(
        text(localized("Your Project Libraries are now protected."), 15, QFont::DemiBold, primary, content));
    m_startText = text(QString(), 14, QFont::Normal, secondary, content);
    m_startText->setObjectName(QStringLiteral("setupReadyStartText"));
    titles->addWidget(m_startText);
    headline->addLayout(titles);
    headline->addStretch(1);
    layout->addLayout(headline);
    layout->addSpacing(28);

    const auto value = [&](const QString& shown, const char* name) {
        SetupText* label = text(shown, 22, QFont::Bold, primary, content);
        label->setMinimumScaleFactor(0.55);
        label->setObjectName(QString::fromUtf8(name));
        return label;
    };
    // The count and location labels are kept as members so refresh can fill them; the schedule
    // value is fixed text and is not kept.
    m_libraryCount = value(QString(), "setupReadyLibraryCount");
    m_backupLocation = value(QString(), "setupReadyBackupLocation");
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(makeSummaryCard(localized("Project Libraries"), m_libraryCount, localized("Protected"),
                                     QStringLiteral("folder.fill"), &SetupSystemColors::green, content),
                     1);
    cards->addWidget(makeSummaryCard(localized("Backup Schedule"), value(localized("Daily at 02:00"), ""),
                                     localized("Automatic"), QStringLiteral("clock.fill"),
                                     &SetupSystemColors::blue, content),
                     1);
    cards->addWidget(makeSummaryCard(localized("Backup Location"), m_backupLocation, localized("Ready"),
                                     QStringLiteral("externaldrive.fill"), &SetupSystemColors::green,
                                     content),
                     1);
    layout->addLayout(cards);
    layout->addSpacing(20);

    auto* banner = new SetupSurface(content);
    banner->setObjectName(QStringLiteral("setupReadyInfoBanner"));
    banner->setRadius(8);
    // The banner's fill and border follow the current blue accent: the fill at 12% in dark and 8%
    // in light, the border at 22% in both.
    banner->setFill([] {
        return SchemeColor::withOpacity(SetupPalette::current(Screen::ready).blueAccent,
                                              Appearance::isDark() ? 0.12 : 0.08);
    });
    banner->setBorder(
        [] { return SchemeColor::withOpacity(SetupPalette::current(Screen::ready).blueAccent, 0.22); });
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(16, 16, 16, 16);
    bannerLayout->setSpacing(12);
    bannerLayout->addWidget(new SetupSymbolView(QStringLiteral("info.circle.fill"), 18,
                                                color(&SetupPalette::blueAccent), QSize(21, 21), banner),
                            0, Qt::AlignTop);
    m_bannerText = text(QString(), 13, QFont::Normal, primary, banner);
    m_bannerText->setObjectName(QStringLiteral("setupReadyBannerText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setLineSpacing(4);
    bannerLayout->addWidget(m_bannerText, 1);
    layout->addWidget(banner);
    layout->addStretch(1);

    m_placeholder = text(localized("Settings review will be available from Settings."), 12, QFont::Normal,
                         secondary, content);
    m_placeholder->setObjectName(QStringLiteral("setupSettingsPlaceholder"));
    m_placeholder->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(m_placeholder);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* review = new SetupButton(SetupButton::Look::readySecondary, localized("Review Settings"), content);
    review->setObjectName(QStringLiteral("setupReviewSettingsButton"));
    // The state is held through a QPointer, which reads null once the state object is destroyed;
    // the button then does nothing.
    connect(review, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->reviewSettings();
    });
    buttons->addWidget(review);
    buttons->addStretch(1);
    m_primaryButton =
        new SetupButton(SetupButton::Look::readyPrimary, localized("Start Protecting My Projects"), content);
    m_primaryButton->setObjectName(QStringLiteral("setupStartProtectingButton"));
    connect(m_primaryButton, &QAbstractButton::clicked, this, &SetupReadyView::activatePrimary);
    buttons->addWidget(m_primaryButton);
    layout->addLayout(buttons);
    return content;
}

QWidget* SetupReadyView::makeSummaryCard(const QString& title, SetupText* value, const QString& detail,
                                         const QString& symbol, std::function<QColor()> tint,
                                         QWidget* parent) {
    auto* card = new SetupSurface(parent);
    card->setFill(color(&SetupPalette::cardColor));
    card->setBorder(color(&SetupPalette::borderColor));
    card->setRadius(8);
    card->setMinimumHeight(156);
    card->setMinimumWidth(0);
    // Ignoring the horizontal size hint and allowing zero width lets the three cards, each added
    // with stretch 1, share the row equally whatever their texts would ask for.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card->setAccessibleName(title);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* tile = new SetupSymbolView(symbol, 18, tint, QSize(34, 34), card);
    tile->setTile([tint] { return SchemeColor::withOpacity(tint(), tintOpacity()); }, 6);
    layout->addWidget(tile);
    layout->addWidget(text(title, 12, QFont::DemiBold, color(&SetupPalette::secondaryTextColor), card));
    // The value label was created under the content widget; it is moved into this card before
    // being laid out in it.
    value->setParent(card);
    layout->addWidget(value);
    layout->addWidget(text(detail, 12, QFont::Medium, color(&SetupPalette::secondaryTextColor), card));
    layout->addStretch(1);
    return card;
}

// buttonActivated runs on every activation, openDashboard on the first only: two Return presses
// give two buttonActivated calls but one dashboard opening, and the button stays drawn pressed
// after the first.
void SetupReadyView::activatePrimary() {
    if (m_buttonActivated)
        m_buttonActivated();
    if (m_isOpeningDashboard)
        return;
    m_isOpeningDashboard = true;
    m_primaryButton->setForcedPressed(true);
    if (m_openDashboard)
        m_openDashboard();
}

// The time is compared in local time and strictly before 02:00: 01:59 gives today, while 02:00
// itself and 23:30 give tomorrow.
bool SetupReadyView::firstBackupIsToday(const QDateTime& now) {
    return now.toLocalTime().time() < firstBackupTime;
}

QString SetupReadyView::startText(const QDateTime& now) {
    return firstBackupIsToday(now) ? localized("Automatic backups will start today at 02:00.")
                                   : localized("Automatic backups will start tomorrow at 02:00.");
}

// Two lines joined by a newline: the day-dependent first-backup sentence, then the note about
// Settings.
QString SetupReadyView::bannerText(const QDateTime& now) {
    // The window's menu item is "Settings...", so the text names that, not a Preferences window.
    return (firstBackupIsToday(now) ? localized("Your first automatic backup will run today at 02:00.")
                                    : localized("Your first automatic backup will run tomorrow at 02:00.")) +
           QLatin1Char('\n') + localized("You can change every setting later in Settings.");
}

// The new clock takes effect at once, since refresh recomputes the day texts from it.
void SetupReadyView::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
    refresh();
}

void SetupReadyView::showEvent(QShowEvent* event) {
    // The screen may stay open past 02:00; the day word is read again whenever it is shown.
    refresh();
    SetupBackground::showEvent(event);
}

void SetupReadyView::refresh() {
    // Without a pinned clock the current system date and time are used.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    m_startText->setText(startText(now));
    m_bannerText->setText(bannerText(now));
    // The day texts need no state and are set first; once the state is destroyed, the count,
    // location and placeholder keep their last values.
    if (!m_state)
        return;
    m_libraryCount->setText(m_state->readyProjectLibraryCount());
    m_backupLocation->setText(m_state->readyBackupLocation());
    m_placeholder->setVisible(m_state->isShowingSettingsPlaceholder());
}
