#pragma once

#include "Contrast.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include <memory>

// Every text a window draws, with the colour it is drawn in and the surface under it. The window
// is painted twice: once as it shows (for the surfaces) and once through an engine that notes
// each text item with its pen, opacity, font and place (for the texts).
namespace DrawnTexts {

struct Text {
    QString text;
    QWidget* widget = nullptr;
    QColor color;   // with the painter's opacity folded into its alpha
    QColor surface; // what lies under the text, as shown
    QFont font;
    QRect box;      // in the window

    double ratio() const { return Contrast::ratio(color, surface); }
    bool isLarge() const {
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        return Contrast::isLargeText(size, font.weight());
    }
    double required() const { return isLarge() ? Contrast::largeTextRatio : Contrast::minimumRatio; }
    // A tinted text, or a text on a tinted fill, rather than grey on grey.
    bool isColoured() const {
        const auto tinted = [](const QColor& c) { return c.hsvSaturationF() > 0.3f && c.valueF() > 0.35f; };
        return tinted(Contrast::over(color, surface)) || tinted(surface);
    }
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyOpacity)
            m_opacity = state.opacity();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        const QString text = item.text().trimmed();
        if (text.isEmpty())
            return;
        const QFontMetricsF metrics(item.font());
        const QRectF box(point.x(), point.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                         metrics.ascent() + metrics.descent());
        QColor color = m_pen.color();
        color.setAlphaF(float(color.alphaF() * m_opacity));
        m_texts.append({text, nullptr, color, QColor(), item.font(), m_transform.mapRect(box).toAlignedRect()});
    }
    QList<Text> m_texts;

private:
    QTransform m_transform;
    QPen m_pen;
    qreal m_opacity = 1.0;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<Text> texts() const { return m_engine.m_texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDevicePixelRatio:
        case PdmDevicePixelRatioScaled:
            return metric == PdmDevicePixelRatio ? 1 : int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 96;
        }
    }

private:
    QSize m_size;
    mutable RecordingEngine m_engine;
};

// The colour most of the box shows apart from the text's own: the surface. (Under a gradient each
// row has its own colour, and the glyphs could outnumber any one of them.)
inline QColor surfaceIn(const QImage& image, const QRect& box, const QColor& text) {
    QHash<QRgb, int> counts;
    const QRect inside = box.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    const QRgb ink = Contrast::over(text, Qt::black).rgb();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most && (text.alpha() < 255 || it.key() != ink)) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// Where nothing is painted: a text whose box shows it lies outside what is on screen.
inline const QColor unpainted(1, 2, 3);

// The texts `window` draws now, each tied to the widget under it. Texts of disabled controls are
// left out (they need not reach the ratio), and so are texts outside what the window shows.
inline QList<Text> of(QWidget* window) {
    QImage shown(window->size(), QImage::Format_RGB32);
    shown.fill(unpainted);
    window->render(&shown);
    RecordingDevice device(window->size());
    window->render(&device);
    QList<Text> texts;
    for (Text text : device.texts()) {
        if (!shown.rect().contains(text.box.center()))
            continue;
        text.widget = window->childAt(text.box.center());
        if (text.widget && !text.widget->isEnabled())
            continue;
        text.surface = surfaceIn(shown, text.box, text.color);
        if (text.surface != unpainted)
            texts.append(text);
    }
    return texts;
}

} // namespace DrawnTexts
