#pragma once

#include "SchemeColor.h"

#include <QWidget>

// A rounded rectangle with a fill and a one-point outline behind its children; the base of
// cards, banners and boxes. Give it a layout for the content and its padding.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    explicit RoundedPanel(QWidget* parent = nullptr);

    void setFillColor(const SchemeColor& color);
    SchemeColor fillColor() const { return m_fill; }
    // An invalid colour draws no outline.
    void setBorderColor(const SchemeColor& color);
    SchemeColor borderColor() const { return m_border; }
    void setBorderWidth(qreal width);
    // Corner radius 8 by default; a capsule rounds by half the height.
    void setCornerRadius(qreal radius);
    void setCapsule(bool capsule);
    qreal effectiveCornerRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SchemeColor m_fill;
    SchemeColor m_border;
    qreal m_borderWidth = 1.0;
    qreal m_radius = 8.0;
    bool m_capsule = false;
};

// Paints the fill and outline of a rounded rectangle as panels, badges and buttons do.
void paintRoundedBox(QWidget* widget, const QColor& fill, const QColor& border, qreal borderWidth,
                     qreal radius);
