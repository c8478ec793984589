#pragma once

#include <QImage>
#include <QWidget>

// The maker logo of the transition screen: the logo image when one is found, else a drawn mark
// of three blades, a play symbol and the word mark.
class BrandTransitionLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandTransitionLogo(QWidget* parent = nullptr);
    // With a given image (null for the drawn mark).
    BrandTransitionLogo(const QImage& image, QWidget* parent);

    bool showsImage() const { return !m_image.isNull(); }
    static QColor blueAccent() { return QColor::fromRgbF(0.18f, 0.55f, 1.0f); }
    // The blades' heights, left to right, and their width.
    static constexpr int bladeHeights[3] = {54, 42, 31};
    static constexpr int bladeWidth = 15;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFallback(QPainter& painter);
    QImage m_image;
};
