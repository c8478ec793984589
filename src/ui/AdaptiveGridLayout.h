#pragma once

#include <QLayout>
#include <QList>

// A grid whose column count follows the width: as many columns of at least the minimum width,
// or of the widest item's minimum width where that is more, as fit with the spacing between
// them, at least one; the columns share the row's width, so the cells fill it. Items keep their
// own heights and sit in the vertical middle of their row.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // How many columns a row of the given width holds.
    static int columnCount(int width, int minimumColumnWidth, int columnSpacing);
    int columnCountForWidth(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int effectiveColumnWidth() const;
    int layoutItems(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_minimumColumnWidth;
    int m_columnSpacing;
    int m_rowSpacing;
};
