#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

// One blade of the drawn maker mark: full height on the left, its top edge falling to the
// right by 26 % of the height.
struct LogoBlade {
    qreal height = 0;
    qreal width = 0;
    // The outline in a box of width by height, origin top left.
    QPainterPath path() const;
};

// The maker logo at 150 by 82: the logo image scaled to fit, or, when none loads, a drawn mark
// of three blades and a play symbol above "ORVELLE" "LABS". Drawn in the current scheme on
// every paint: white word and plain tint on a dark ground, the primary text colour and a deepened
// tint on a light one. Published to assistive technology as one label.
class ORVELLELabsLogo : public QWidget {
    Q_OBJECT
public:
    // Shows ORVELLELabsLogoAsset::image().
    explicit ORVELLELabsLogo(QWidget* parent = nullptr);
    // Shows `image`, or the drawn mark when it is null.
    explicit ORVELLELabsLogo(const QImage& image, QWidget* parent = nullptr);

    bool showsImage() const { return !m_image.isNull(); }
    // Where the image is drawn: its aspect kept, centred; empty for the drawn mark.
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintMark(QPainter& painter) const;
    QImage m_image;
    // The image as drawn on a light ground, made on first need.
    QImage m_lightImage;
};
