/*
 * Places items in rows of equal-width cells whose column count is recomputed from the width.
 * effectiveColumnWidth raises the set minimum to the widest visible item's minimum, columnCount
 * divides the width by it, and layoutItems both measures for heightForWidth and places for
 * setGeometry with the same row arithmetic, so the height asked for is the height used. Empty, for
 * example hidden, items take no cell. The layout owns its items and deletes them when destroyed.
 */
#include "AdaptiveGridLayout.h"

#include <QWidget>

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing,
                                       QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_columnSpacing(columnSpacing),
      m_rowSpacing(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int AdaptiveGridLayout::columnCount(int width, int minimumColumnWidth, int columnSpacing) {
    // Guards the division against a zero or negative divisor.
    if (minimumColumnWidth + columnSpacing <= 0)
        return 1;
    // The width is padded by one spacing because n columns have n - 1 gaps: width 500, minimum 150
    // and spacing 20 give 520 / 170 = 3 columns, and 3 × 150 + 2 × 20 = 490 fits.
    return qMax(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
}

int AdaptiveGridLayout::columnCountForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // Margins come off before counting, as layoutItems does.
    return columnCount(width - margins.left() - margins.right(), effectiveColumnWidth(), m_columnSpacing);
}

// A column is never narrower than the widest item wants, so no item is squeezed below its own
// width; the items wrap into further rows instead.
int AdaptiveGridLayout::effectiveColumnWidth() const {
    int widest = m_minimumColumnWidth;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            widest = qMax(widest, item->minimumSize().width());
    return widest;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which is what callers iterating the layout
    // stop on.
    return m_items.value(index);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const {
    // Prefers a single row of minimum-width columns; the parent decides the real width.
    const QMargins margins = contentsMargins();
    const int columns = qMax(1, int(m_items.size()));
    // Three items of width 150 with spacing 20 give 3 × 150 + 2 × 20 = 490.
    const int width = columns * effectiveColumnWidth() + (columns - 1) * m_columnSpacing;
    return {width + margins.left() + margins.right(),
            heightForWidth(width + margins.left() + margins.right())};
}

QSize AdaptiveGridLayout::minimumSize() const {
    // One row at the least; the real height comes from heightForWidth, so the minimum does not
    // hold a parent at the height of a single narrow column.
    const QMargins margins = contentsMargins();
    int tallest = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            tallest = qMax(tallest, item->minimumSize().height());
    // One column wide: the narrowest the grid can go before an item is squeezed.
    return {effectiveColumnWidth() + margins.left() + margins.right(),
            tallest + margins.top() + margins.bottom()};
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    // A zero-height rectangle and apply false measure only; nothing is moved.
    return layoutItems(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    layoutItems(rect, true);
}

int AdaptiveGridLayout::layoutItems(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.append(item);
    // Never more columns than items, so that a short row fills the width as the cells say.
    const int columns =
        qMin(columnCount(area.width(), effectiveColumnWidth(), m_columnSpacing), qMax(1, int(visible.size())));
    // The cell width keeps its fraction: 500 wide, 3 columns and spacing 20 give (500 - 40) / 3 =
    // 153.33, cells of 153, and x at 0, 173 and 347 after rounding, so the lost pixels spread into
    // the gaps.
    const qreal cellWidth = qMax(0.0, (area.width() - (columns - 1) * m_columnSpacing) / qreal(columns));
    const int cell = qFloor(cellWidth);
    int y = area.top();
    for (int first = 0; first < visible.size(); first += columns) {
        const int last = qMin(int(visible.size()), first + columns);
        int rowHeight = 0;
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = visible.at(i);
            // A row is as tall as its tallest item at the cell width.
            rowHeight = qMax(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(cell)
                                                                  : item->sizeHint().height());
        }
        if (apply) {
            for (int i = first; i < last; ++i) {
                QLayoutItem* item = visible.at(i);
                const int height = qMin(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(cell)
                                                                             : item->sizeHint().height());
                const int x = area.left() + qRound((i - first) * (cellWidth + m_columnSpacing));
                // The item is centred vertically: a 40-high item in a 60-high row starts 10 below
                // the row's top.
                item->setGeometry(QRect(x, y + (rowHeight - height) / 2, cell, height));
            }
        }
        // Row spacing goes only between rows, never after the last.
        y += rowHeight + (last < visible.size() ? m_rowSpacing : 0);
    }
    const QMargins margins = contentsMargins();
    // With no visible items the height is the top and bottom margins alone.
    return y - area.top() + margins.top() + margins.bottom();
}
