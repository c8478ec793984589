#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A wizard box: a rounded rectangle filled and outlined with colours read at paint time, and
// optionally a soft shadow that the box's parent draws behind it.
class SetupSurface : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    struct Shadow {
        ColorFn color;
        qreal blur = 0;
        QPointF offset;
    };

    explicit SetupSurface(QWidget* parent = nullptr);

    void setFill(ColorFn fill) { m_fill = std::move(fill); }
    void setBorder(ColorFn border) { m_border = std::move(border); }
    void setRadius(qreal radius) { m_radius = radius; }
    qreal radius() const { return m_radius; }
    void setShadow(Shadow shadow) { m_shadow = std::move(shadow); }
    const Shadow& shadow() const { return m_shadow; }

    // Draws a soft shadow of a rounded rectangle (layered, fading outwards).
    static void drawShadow(QPainter& painter, const QRectF& rect, qreal radius, const Shadow& shadow);
    // Draws the shadows of every SetupSurface child of `host` (called from the host's paint).
    static void drawChildShadows(QPainter& painter, QWidget* host);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorFn m_fill;
    ColorFn m_border;
    qreal m_radius = 0;
    Shadow m_shadow;
};

// A plain widget that fills itself with a colour read at paint time and draws the shadows of
// the boxes inside it.
class SetupBackground : public QWidget {
    Q_OBJECT
public:
    explicit SetupBackground(std::function<QColor()> fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> m_fill;
};
