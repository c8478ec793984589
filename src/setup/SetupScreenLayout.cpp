/*
 * Builds the shared frame of the wizard screens and the small parts they use: title bar,
 * fixed-width sidebar, steps, product card, texts, hairlines and the Return key action. A screen
 * calls sidebar, then addSteps and addProductCard in that order, so the card's stretch falls below
 * the steps. assemble then places the sidebar and content under the title bar.
 */
#include "SetupScreenLayout.h"

#include "Fonts.h"
#include "SetupProductCard.h"
#include "SetupSurface.h"
#include "SetupText.h"
#include "SetupWelcomeTitleBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace SetupScreenLayout {

// The content gets stretch 1, so the fixed-width sidebar and the hairline keep their size while
// the window's extra width goes to the content.
void assemble(SetupBackground* screen, SetupPalette::Screen palette, QWidget* sidebar, QWidget* content) {
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SetupWelcomeTitleBar(QStringLiteral("KOLVANE Project Backup"),
                                               SetupPalette::role(palette, &SetupPalette::primaryTextColor),
                                               screen));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(sidebar);
    body->addWidget(hairline(palette, Qt::Vertical, screen));
    body->addWidget(content, 1);
    layout->addLayout(body, 1);
}

SetupBackground* sidebar(SetupPalette::Screen palette, const QString& objectName, QWidget* parent) {
    auto* bar = new SetupBackground(SetupPalette::role(palette, &SetupPalette::sidebarColor), parent);
    bar->setObjectName(objectName);
    bar->setFixedWidth(195);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return bar;
}

// The static_cast requires a sidebar made by sidebar(), whose layout is a QVBoxLayout.
QVBoxLayout* sidebarLayout(SetupBackground* sidebar) {
    return static_cast<QVBoxLayout*>(sidebar->layout());
}

// Steps are numbered from 1 in list order, and every step shares the palette's red accent.
void addSteps(SetupBackground* sidebar, SetupPalette::Screen palette, const QList<Step>& steps) {
    QVBoxLayout* layout = sidebarLayout(sidebar);
    SetupText* heading = text(localized("Quick Setup"), 16, QFont::Medium,
                              SetupPalette::role(palette, &SetupPalette::primaryTextColor), sidebar);
    heading->setContentsMargins(26, 24, 26, 20);
    layout->addWidget(heading);
    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    // Each step reaches past its own leading edge for the accent bar.
    list->setContentsMargins(8 - SetupScanSidebarStep::barInset, 0, 8, 0);
    const QColor accent = SetupPalette::current(palette).redAccent;
    int number = 1;
    for (const Step& step : steps)
        list->addWidget(new SetupScanSidebarStep(number++, step.title, step.state, accent, sidebar));
    layout->addLayout(list);
}

SetupProductCard* addProductCard(SetupBackground* sidebar, SetupPalette::Screen palette) {
    QVBoxLayout* layout = sidebarLayout(sidebar);
    // The stretch pushes the card to the bottom of the sidebar; anything added after it would
    // appear below the card.
    layout->addStretch(1);
    auto* card = new SetupProductCard(palette, sidebar);
    card->setObjectName(QStringLiteral("setupProductCard"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 0, 14, 16);
    row->addWidget(card);
    layout->addLayout(row);
    return card;
}

QString localized(const char* key) {
    // All wizard texts share the "SetupWizard" translation context.
    return QCoreApplication::translate("SetupWizard", key);
}

SetupText* text(const QString& value, qreal points, QFont::Weight weight, std::function<QColor()> color,
                QWidget* parent) {
    return new SetupText(value, Fonts::system(points, weight), std::move(color), parent);
}

SetupText* wrappedText(const QString& value, qreal points, QFont::Weight weight,
                       std::function<QColor()> color, QWidget* parent, qreal lineSpacing) {
    // A lineSpacing of 0 is passed through unchanged as the default.
    SetupText* label = text(value, points, weight, std::move(color), parent);
    label->setWordWrap(true);
    label->setLineSpacing(lineSpacing);
    return label;
}

void setDefaultAction(QWidget* screen, std::function<void()> action) {
    // Two shortcuts, for the Return key and the keypad Enter key, both run the same action within
    // the screen's window.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, screen);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key belongs to the screen where it went down: its repeats must not reach the
        // next screen's default action (the ready screen's would open the dashboard at once).
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, screen, action);
    }
}

// A 1-wide surface for a vertical line or a 1-high surface for a horizontal one; the other
// dimension is left to the layout.
QWidget* hairline(SetupPalette::Screen palette, Qt::Orientation orientation, QWidget* parent) {
    auto* line = new SetupSurface(parent);
    line->setFill(SetupPalette::role(palette, &SetupPalette::borderColor));
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace SetupScreenLayout
