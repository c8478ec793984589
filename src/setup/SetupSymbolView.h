#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A symbol drawn at a point size in a colour read at paint time, optionally on a rounded tile.
class SetupSymbolView : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    // `frame` is the widget's fixed size; the symbol is centred in it.
    SetupSymbolView(const QString& symbolName, qreal points, ColorFn color, QSize frame,
                    QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName);
    QString symbol() const { return m_symbol; }
    void setColor(ColorFn color);
    // A rounded tile behind the symbol, filling the frame.
    void setTile(ColorFn fill, qreal radius, ColorFn border = {});
    void setOffset(QPointF offset) { m_offset = offset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_points;
    ColorFn m_color;
    ColorFn m_tileFill;
    ColorFn m_tileBorder;
    qreal m_tileRadius = 0;
    QPointF m_offset;
};
