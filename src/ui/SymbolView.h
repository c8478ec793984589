#pragma once

#include "SchemeColor.h"

#include <QWidget>

// A system symbol drawn in a tint, centred in a fixed frame, optionally on a rounded tile (the
// icon tiles of cards and rows). Decorative: it publishes no name of its own.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    // symbolSize is the symbol's point size; the frame defaults to that size.
    SymbolView(const QString& symbolName, int symbolSize, const SchemeColor& tint, QWidget* parent = nullptr);

    void setSymbolName(const QString& name);
    QString symbolName() const { return m_name; }
    void setTint(const SchemeColor& tint);
    SchemeColor tint() const { return m_tint; }
    void setFrameSize(const QSize& size);
    // A tile behind the symbol; an invalid colour draws none.
    void setTileColor(const SchemeColor& color, qreal cornerRadius = 8.0);
    SchemeColor tileColor() const { return m_tile; }

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_symbolSize;
    SchemeColor m_tint;
    SchemeColor m_tile;
    qreal m_tileRadius = 8.0;
    QSize m_frame;
};
