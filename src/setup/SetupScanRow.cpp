/*
 * Shows one scan step as a fixed-height row: a symbol tile, the step's title and up to two lines
 * of detail, a status badge, and a fixed slot for a spinner. setCheck is the single path that
 * applies a SetupCheck, both at construction and on later updates. The icon and tile colours are
 * read from the stored check at paint time, so they follow the status after setCheck repaints. A
 * spinner is created in the slot when the status becomes checking and deleted when it leaves it;
 * isIndicatorVisible reports whether one exists and is turning.
 */
#include "SetupScanRow.h"

#include "AccessibleRole.h"
#include "Appearance.h"
#include "Fonts.h"
#include "SetupPalette.h"
#include "SetupScanStatusBadge.h"
#include "SetupSymbolView.h"
#include "SetupSystemColors.h"
#include "SetupText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

SetupPalette scanPalette() {
    return SetupPalette::current(SetupPalette::Screen::scan);
}

// A small indeterminate spinner: twelve spokes, the brightest one turning.
class ActivityIndicator : public QWidget {
public:
    // The timer advances the phase every 80 ms and repaints, so a full turn of twelve steps takes
    // 960 ms; it runs only after setSpinning(true).
    explicit ActivityIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
        setFixedSize(18, 18);
        m_timer->setInterval(80);
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_phase = (m_phase + 1) % 12;
            update();
        });
        setAccessibleName(QStringLiteral("In progress"));
    }
    void setSpinning(bool on) {
        m_spinning = on;
        on ? m_timer->start() : m_timer->stop();
        update();
    }
    bool isSpinning() const { return m_spinning; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_spinning)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const QColor base = SetupPalette::textColor(Appearance::isDark());
        for (int i = 0; i < 12; ++i) {
            QColor color = base;
            // Alpha is 0.15 on the spoke equal to the phase and rises to 0.85 on the spoke just
            // before it: at phase 3, spoke 3 gets 0.15, spoke 4 about 0.21 and spoke 2 gets 0.85.
            color.setAlphaF(0.15 + 0.7 * ((12 + i - m_phase) % 12) / 11.0);
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from radius 4 to 7.5 above the centre; twelve 30-degree turns bring
            // the painter back to where it started.
            painter.drawLine(QPointF(0, -4), QPointF(0, -7.5));
            painter.rotate(30);
        }
    }

private:
    QTimer* m_timer;
    int m_phase = 0;
    bool m_spinning = false;
};

} // namespace

SetupScanRow::SetupScanRow(const SetupCheck& check, QWidget* parent) : QWidget(parent), m_check(check) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("SetupScanRow", QAccessible::Grouping);
    setFixedHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);

    m_icon = new SetupSymbolView(
        SetupScanSteps::systemImage(check.step), 18, [this] { return iconColor(); }, QSize(32, 32), this);
    m_icon->setTile([this] { return iconBackgroundColor(); }, 6, [] { return scanPalette().borderColor; });
    row->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new SetupText(
        SetupScanSteps::title(check.step), Fonts::system(14, QFont::Bold),
        [] { return scanPalette().primaryTextColor; }, this);
    m_title->setObjectName(QStringLiteral("setupScanRowTitle"));
    m_detail = new SetupText(
        check.detail, Fonts::system(12, QFont::Normal), [] { return scanPalette().secondaryTextColor; },
        this);
    m_detail->setObjectName(QStringLiteral("setupScanRowDetail"));
    m_detail->setWordWrap(true);
    m_detail->setMaximumLines(2);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    texts->addStretch();
    row->addLayout(texts, 1);

    m_badge = new SetupScanStatusBadge(check.status, this);
    m_badge->setObjectName(QStringLiteral("setupScanStatusBadge"));
    row->addWidget(m_badge);
    // The slot keeps its size; the spinner inside exists only while the check runs, so a screen
    // reader meets "In progress" on the running row alone.
    m_indicatorSlot = new QWidget(this);
    m_indicatorSlot->setFixedSize(18, 18);
    row->addWidget(m_indicatorSlot);
    // Applying the check through setCheck also creates the spinner when the row starts out
    // checking.
    setCheck(check);
}

void SetupScanRow::setCheck(const SetupCheck& check) {
    m_check = check;
    m_icon->setSymbol(SetupScanSteps::systemImage(check.step));
    m_title->setText(SetupScanSteps::title(check.step));
    m_detail->setText(check.detail);
    m_badge->setStatus(check.status);
    const bool running = check.status == SetupCheck::Status::checking;
    // Only a move into or out of checking touches the spinner: a second checking update keeps the
    // one already turning.
    if (running && !m_indicator) {
        auto* indicator = new ActivityIndicator(m_indicatorSlot);
        indicator->setObjectName(QStringLiteral("setupScanActivityIndicator"));
        indicator->setSpinning(true);
        indicator->show();
        m_indicator = indicator;
    } else if (!running && m_indicator) {
        delete m_indicator;
    }
    setAccessibleName(SetupScanSteps::title(check.step));
    // Screen readers get the step title as the name and the status label and detail, joined by ":
    // ", as the description.
    setAccessibleDescription(SetupCheck::label(check.status) + QStringLiteral(": ") + check.detail);
    update();
}

bool SetupScanRow::isIndicatorVisible() const {
    return m_indicator && static_cast<ActivityIndicator*>(m_indicator.data())->isSpinning();
}

QColor SetupScanRow::iconColor() const {
    switch (m_check.status) {
    case SetupCheck::Status::waiting:
        return scanPalette().secondaryTextColor;
    case SetupCheck::Status::checking:
        return SetupSystemColors::blue();
    case SetupCheck::Status::ok:
        return SetupSystemColors::green();
    case SetupCheck::Status::failed:
        // Failed, and any value outside the four listed, falls through to red.
        break;
    }
    return SetupSystemColors::red();
}

QColor SetupScanRow::iconBackgroundColor() const {
    const bool dark = Appearance::isDark();
    // Waiting rows get a neutral tile, white or black at low opacity; every other status tints the
    // tile with its icon colour at 18% in dark mode or 12% in light.
    if (m_check.status == SetupCheck::Status::waiting)
        return dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(0, 0, 0, 0.06f);
    return SchemeColor::withOpacity(iconColor(), dark ? 0.18 : 0.12);
}

void SetupScanRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole 72-pixel-high row is filled with the scan palette's row colour; the child widgets
    // draw over it.
    painter.fillRect(rect(), scanPalette().rowColor);
}
