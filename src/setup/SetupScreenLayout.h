#pragma once

#include "SetupPalette.h"
#include "SetupScanSidebarStep.h"

#include <QFont>
#include <QList>
#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;
class SetupBackground;
class SetupProductCard;
class SetupText;

// The frame the three wizard screens share: title bar above, then the 195-wide sidebar, a
// hairline and the content area; and the pieces the screens build their parts from.
namespace SetupScreenLayout {

// Fills `screen` with the title bar and the body row of `sidebar`, a hairline and `content`.
void assemble(SetupBackground* screen, SetupPalette::Screen palette, QWidget* sidebar, QWidget* content);

// An empty 195-wide sidebar in the palette's sidebar colour, laid out top to bottom.
SetupBackground* sidebar(SetupPalette::Screen palette, const QString& objectName, QWidget* parent);
QVBoxLayout* sidebarLayout(SetupBackground* sidebar);

struct Step {
    QString title;
    SetupScanSidebarStep::State state;
};
// The "Quick Setup" heading and the numbered steps of the scan and ready sidebars.
void addSteps(SetupBackground* sidebar, SetupPalette::Screen palette, const QList<Step>& steps);
// The product card at the foot of a sidebar, after a flexible space.
SetupProductCard* addProductCard(SetupBackground* sidebar, SetupPalette::Screen palette);

// A fixed interface text looked up in the translations; the text itself when there is none.
QString localized(const char* key);

SetupText* text(const QString& value, qreal points, QFont::Weight weight, std::function<QColor()> color,
                QWidget* parent);
SetupText* wrappedText(const QString& value, qreal points, QFont::Weight weight,
                       std::function<QColor()> color, QWidget* parent, qreal lineSpacing = 0);
// Return (and Enter) run `action` while `screen` is shown in the active window, as the
// window's default action.
void setDefaultAction(QWidget* screen, std::function<void()> action);
// A 1-point line in the palette's border colour.
QWidget* hairline(SetupPalette::Screen palette, Qt::Orientation orientation, QWidget* parent);

} // namespace SetupScreenLayout
