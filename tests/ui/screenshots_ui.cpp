// Renders every piece of the view kit in both schemes for review.
#include "AdaptiveGridLayout.h"
#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardMessageView.h"
#include "NativeDashboardSummaryCard.h"
#include "RoundedPanel.h"
#include "Screenshots.h"
#include "SymbolIcon.h"
#include "SymbolView.h"
#include "SystemColors.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// These tones are shared by summaryCards, badges and messageViews. summaryCards indexes its values
// and symbols in step with this list, so the five entries must stay in this order; index 4 is
// neutral.
const QList<std::pair<KitTone, QString>> tones = {{KitTone::success, "success"},
                                                  {KitTone::info, "info"},
                                                  {KitTone::attention, "attention"},
                                                  {KitTone::critical, "critical"},
                                                  {KitTone::neutral, "neutral"}};

// Each page is a parentless widget that its caller owns. The fixed width lets the height follow
// from the content, and autoFillBackground gives the picture the scheme's window colour instead of
// a transparent one.
QWidget* page(int width) {
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    widget->setFixedWidth(width);
    return widget;
}

// Captions use the 11-point system font so they read apart from the pieces they label.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Fonts::system(11));
    return label;
}

// Row 0 holds the column captions and column 0 the style names. Each style is drawn twice, with
// setForcedPressed showing the pressed look without any mouse input.
QWidget* buttons() {
    struct Row {
        QString name;
        ButtonLook look;
        QString text;
        QString symbol;
    };
    // The last row has an empty symbol, so one button is shown with no icon at all.
    const QList<Row> rows = {
        {"success, compact", NativeDashboardSuccessButtonStyle{true}.look(), "Backup Now", "play.fill"},
        {"success", NativeDashboardSuccessButtonStyle{false}.look(), "Full Backup Now", "play.fill"},
        {"primary", NativeDashboardPrimaryButtonStyle{}.look(), "Save Project Library", "checkmark"},
        {"secondary, compact", NativeDashboardSecondaryButtonStyle{true}.look(), "Edit", "pencil"},
        {"secondary", NativeDashboardSecondaryButtonStyle{}.look(), "Open Legacy Dashboard", "macwindow"},
        {"danger, compact", NativeDashboardDangerButtonStyle{true}.look(), "Remove", "trash"},
        {"danger", NativeDashboardDangerButtonStyle{false}.look(), "Remove", QString()},
    };
    QWidget* widget = page(560);
    auto* grid = new QGridLayout(widget);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->addWidget(caption("not pressed"), 0, 1);
    grid->addWidget(caption("pressed"), 0, 2);
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(caption(rows[i].name), i + 1, 0);
        for (int pressed = 0; pressed < 2; ++pressed) {
            auto* button = new KitButton(rows[i].text, rows[i].look);
            button->setSymbolName(rows[i].symbol);
            button->setForcedPressed(pressed == 1);
            grid->addWidget(button, i + 1, 1 + pressed, Qt::AlignLeft);
        }
    }
    return widget;
}

// Five summary cards in an adaptive grid with a 210-point minimum column and 14-point spacing; at
// this width they wrap over more than one row.
QWidget* summaryCards() {
    QWidget* widget = page(920);
    auto* grid = new AdaptiveGridLayout(210, 14, 14, widget);
    grid->setContentsMargins(20, 20, 20, 20);
    // The values follow the tones list one for one. The thirty 8s fall to the neutral card, at
    // index 4, to show a value shrinking and then being cut, next to the long detail chosen for
    // the same index.
    const QStringList values = {"3", "Running", "2 need attention", "1 failed",
                                QString(30, QLatin1Char('8'))};
    const QStringList symbols = {"checkmark.shield.fill", "server.rack", "exclamationmark.triangle.fill",
                                 "exclamationmark.triangle.fill", "externaldrive.fill"};
    for (int i = 0; i < tones.size(); ++i)
        grid->addWidget(new NativeDashboardSummaryCard(
            "Tone " + tones[i].second, values[i],
            i == 4
                ? "A long value shrinks, then is cut; a long detail stops after its second line of text here."
                : "Detail line for the " + tones[i].second + " tone",
            tones[i].first, symbols[i]));
    return widget;
}

// One version badge, then a status badge per tone with the same text, so only the colours differ
// between rows.
QWidget* badges() {
    QWidget* widget = page(520);
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(caption("version"), 0, 0);
    layout->addWidget(new NativeDashboardVersionBadge("1.0.0 (Build 101)"), 0, 1, Qt::AlignLeft);
    for (int i = 0; i < tones.size(); ++i) {
        layout->addWidget(caption(tones[i].second), i + 1, 0);
        layout->addWidget(new NativeDashboardStatusBadge("Engine Running", tones[i].first), i + 1, 1,
                          Qt::AlignLeft);
    }
    // Stretching column 1, with AlignLeft on each badge, keeps the badges at their size hint.
    layout->setColumnStretch(1, 1);
    return widget;
}

// One message per tone, then the technical details closed and opened, then a long message to show
// the two-line cut.
QWidget* messageViews() {
    QWidget* widget = page(640);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    for (const auto& [tone, name] : tones)
        layout->addWidget(new NativeDashboardMessageView("A " + name + " message for the dashboard.", tone));
    const QString details = "Request: POST http://127.0.0.1:8765/backup-all\nStatus: 500\nBody: <empty>";
    layout->addWidget(caption("technical details, closed and open"));
    layout->addWidget(
        new NativeDashboardMessageView("Full Backup failed: timeout", KitTone::attention, details));
    auto* open = new NativeDashboardMessageView("Full Backup failed: timeout", KitTone::critical, details);
    // The disclosure is opened before rendering so the picture shows its expanded state.
    open->detailsDisclosure()->setExpanded(true);
    layout->addWidget(open);
    layout->addWidget(caption("text cut after two lines"));
    // The sentence repeated four times is long enough at this width to overrun two lines.
    layout->addWidget(new NativeDashboardMessageView(
        QStringLiteral("Backup is still running for Alpha. Refresh to update the status. ").repeated(4),
        KitTone::info));
    return widget;
}

// A rounded panel in the summary card's colours holds a middle-elided monospaced path at a fixed
// 300 points and an opened disclosure group.
QWidget* buildingBlocks() {
    QWidget* widget = page(520);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* panel = new RoundedPanel;
    panel->setFillColor(NativeDashboardSummaryCard::panelColor());
    panel->setBorderColor(NativeDashboardSummaryCard::borderColor());
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(16, 16, 16, 16);
    auto* path =
        new KitLabel("/media/DR_BACKUPS/Project Libraries/Alpha Library/alpha_20261217_081500.backup");
    path->setFont(Fonts::monospaced(11, QFont::Medium));
    path->setColor(NativeDashboardSummaryCard::secondaryTextColor());
    path->setElideMode(Qt::ElideMiddle);
    path->setFixedWidth(300);
    inside->addWidget(path);
    auto* group = new DisclosureGroup("3 Backups");
    group->setTitleFont(Fonts::system(12, QFont::Bold));
    group->setTint(SchemeColor::srgb(0.20, 0.56, 1.00));
    auto* rows = new KitLabel("alpha_20261217_081500.backup\nalpha_20261216_081500.backup");
    // A limit of 0 lifts the line limit, so both backup rows show.
    rows->setMaximumLines(0);
    rows->setColor(SystemColors::label());
    group->setContent(rows);
    group->setExpanded(true);
    inside->addWidget(group);
    layout->addWidget(panel);
    return widget;
}

// One cell per name SymbolIcon knows, each a 20-point symbol beside its name.
QWidget* symbols() {
    QWidget* widget = page(900);
    auto* grid = new AdaptiveGridLayout(200, 10, 10, widget);
    grid->setContentsMargins(20, 20, 20, 20);
    for (const QString& name : SymbolIcon::knownNames()) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new SymbolView(name, 20, SystemColors::label()));
        auto* label = new KitLabel(name);
        label->setFont(Fonts::system(11));
        row->addWidget(label, 1);
        grid->addWidget(cell);
    }
    return widget;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Fonts::applyToApplication();
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The output folder is the first argument, or "screenshots" when none is given.
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Each name is the base name handed to Screenshots::render with its widget.
    const QList<std::pair<QString, QWidget* (*)()>> screens = {{"ui-buttons", buttons},
                                                               {"ui-summary-cards", summaryCards},
                                                               {"ui-badges", badges},
                                                               {"ui-message-views", messageViews},
                                                               {"ui-building-blocks", buildingBlocks},
                                                               {"ui-symbols", symbols}};
    bool written = true;
    for (const auto& [name, make] : screens) {
        QWidget* widget = make();
        widget->adjustSize();
        // Grids and wrapped text know their height only for a given width.
        if (widget->hasHeightForWidth())
            widget->resize(widget->width(), widget->heightForWidth(widget->width()));
        // render is called before the && so every screen is drawn even after an earlier one fails;
        // any failure still ends in exit code 1.
        written = Screenshots::render(widget, directory, name) && written;
        // Pages have no parent, so each is freed here once drawn.
        delete widget;
    }
    return written ? 0 : 1;
}
