/*
 * Paints the maker logo in a fixed 150 by 82 widget. With an image, the image is scaled to fit; on
 * a light scheme a recoloured copy is drawn instead. Without an image, a mark of three slanted
 * blades, a play symbol and two words is drawn. paintEvent asks Appearance::isDark() on every
 * paint to choose between the original image, the light copy (built once into m_lightImage) and
 * paintMark(). changeEvent repaints on palette and style changes, so a scheme switch shows at
 * once.
 */
#include "MakerLogoView.h"

#include "Appearance.h"
#include "Contrast.h"
#include "Fonts.h"
#include "MakerLogo.h"
#include "SymbolIcon.h"
#include "SystemColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

// Geometry of the drawn mark in logical pixels: the blade row is 3 × (12 + 3) + 21 = 66 wide and
// 44 tall.
const QSize logoSize(150, 82);
constexpr qreal stackSpacing = 4;
constexpr qreal bladeSpacing = 3;
constexpr qreal bladeWidth = 12;
constexpr qreal bladeHeights[] = {44, 34, 25};
constexpr int playSize = 21;
constexpr qreal playLift = 2;
constexpr qreal wordSpacing = 4;
constexpr qreal wordPoints = 17;

// The mark is made for dark grounds. On a light one its white word becomes the primary text
// colour and its tint is deepened by the contrast rule, so that neither disappears.
QColor wordColor(bool dark) {
    return SystemColors::primaryText().resolved(dark);
}

QColor labsBlue(bool dark) {
    return Contrast::readableOn(SystemColors::brandBlue(), {}).resolved(dark);
}

// Recolours each distinct colour only once, remembered in `mapped`. Near-white becomes the light
// scheme's word colour; any other colour goes to Contrast::readable against the light scheme's
// hardest surface.
QImage forLightGround(const QImage& image) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QColor surface = Contrast::hardestSurface(false);
    QHash<QRgb, QRgb> mapped;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            // Alpha is forced to 255 in the key, so the soft edge pixels of one colour share a
            // single entry.
            const QRgb opaque = line[x] | 0xff000000u;
            auto found = mapped.constFind(opaque);
            if (found == mapped.cend()) {
                const QColor color = QColor::fromRgb(opaque);
                // Pure white has saturation 0 and lightness 1, so it counts as white; a saturated
                // tint fails the first test and gets deepened instead.
                const bool white = color.hslSaturationF() < 0.15f && color.lightnessF() > 0.8f;
                found = mapped.insert(opaque, (white ? wordColor(false) : Contrast::readable(color, surface)).rgb());
            }
            // Format_ARGB32 is not premultiplied, so putting the new RGB under the pixel's own
            // alpha keeps antialiased edges as soft as before.
            line[x] = (*found & 0x00ffffffu) | (QRgb(alpha) << 24);
        }
    }
    return result;
}

} // namespace

QPainterPath LogoBlade::path() const {
    QPainterPath blade;
    // The outline runs bottom left, top left, down to 26 % of the height on the right, then bottom
    // right; for height 44 the right top corner lands at y = 11.44.
    blade.moveTo(0, height);
    blade.lineTo(0, 0);
    blade.lineTo(width, 0.26 * height);
    blade.lineTo(width, height);
    blade.closeSubpath();
    return blade;
}

ORVELLELabsLogo::ORVELLELabsLogo(QWidget* parent) : ORVELLELabsLogo(ORVELLELabsLogoAsset::image(), parent) {}

ORVELLELabsLogo::ORVELLELabsLogo(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
    setObjectName(QStringLiteral("orvelleLabsLogo"));
    setAccessibleName(QStringLiteral("ORVELLE LABS"));
    setFixedSize(logoSize);
}

QRect ORVELLELabsLogo::imageRect() const {
    if (m_image.isNull())
        return {};
    // KeepAspectRatio fits the whole image in the box: a 300 by 100 image becomes 150 by 50, with
    // margins of 0 and 16.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QSize margin = (size() - fitted) / 2;
    return QRect(QPoint(margin.width(), margin.height()), fitted);
}

void ORVELLELabsLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull() && Appearance::isDark())
        painter.drawImage(imageRect(), m_image);
    else if (!m_image.isNull()) {
        // The light copy is made once and never cleared; a later scheme change only switches which
        // of the two images gets drawn.
        if (m_lightImage.isNull())
            m_lightImage = forLightGround(m_image);
        painter.drawImage(imageRect(), m_lightImage);
    }
    else
        paintMark(painter);
}

void ORVELLELabsLogo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void ORVELLELabsLogo::paintMark(QPainter& painter) const {
    const QColor foreground = Appearance::isDark() ? Qt::white : Qt::black;
    const QFont wordFont = Fonts::system(wordPoints, QFont::Black);
    const QFontMetricsF metrics(wordFont);
    const QString orvelle = QStringLiteral("ORVELLE");
    const QString labs = QStringLiteral("LABS");
    const qreal orvelleWidth = metrics.horizontalAdvance(orvelle);
    const qreal wordsWidth = orvelleWidth + wordSpacing + metrics.horizontalAdvance(labs);
    const qreal wordsHeight = metrics.height();

    const qreal bladesRowWidth = 3 * (bladeWidth + bladeSpacing) + playSize;
    const qreal bladesRowHeight = bladeHeights[0];
    const qreal stackHeight = bladesRowHeight + stackSpacing + wordsHeight;
    // Centres blades, gap and text line as one stack within the widget's height.
    const qreal top = (height() - stackHeight) / 2;
    // bottom is the shared lower edge of the blade row; the words hang below it.
    const qreal bottom = top + bladesRowHeight;

    // Blades and play symbol share the row's bottom edge.
    qreal x = (width() - bladesRowWidth) / 2;
    for (const qreal bladeHeight : bladeHeights) {
        const LogoBlade blade{bladeHeight, bladeWidth};
        painter.fillPath(blade.path().translated(x, bottom - bladeHeight), foreground);
        x += bladeWidth + bladeSpacing;
    }
    // The play symbol sits playLift above the shared bottom edge, after the third blade's spacing.
    const QPixmap play = SymbolIcon::pixmap(QStringLiteral("play.fill"), foreground, playSize);
    painter.drawPixmap(QRectF(x, bottom - playSize - playLift, playSize, playSize), play, play.rect());

    const qreal wordsLeft = (width() - wordsWidth) / 2;
    // Putting the baseline one ascent below bottom plus stackSpacing places the top of the text
    // exactly stackSpacing under the row.
    const qreal baseline = bottom + stackSpacing + metrics.ascent();
    painter.setFont(wordFont);
    const bool dark = Appearance::isDark();
    // The two words take different colours, so they are drawn separately at offsets measured with
    // the same metrics.
    painter.setPen(wordColor(dark));
    painter.drawText(QPointF(wordsLeft, baseline), orvelle);
    painter.setPen(labsBlue(dark));
    painter.drawText(QPointF(wordsLeft + orvelleWidth + wordSpacing, baseline), labs);
}
