/*
 * Shows the maker logo on the transition screen, from an image when one is available and otherwise
 * drawn in code. The fixed size is chosen from the same showsImage test that the painter uses. So
 * the drawn fallback of blades, play symbol and two-colour words gets the space that fallbackSize
 * measured for it.
 */
#include "BrandTransitionLogo.h"

#include "AccessibleRole.h"
#include "Fonts.h"
#include "MakerLogo.h"
#include "MakerLogoView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int bladeSpacing = 4;
constexpr int rowSpacing = 12;
constexpr int playSize = 26;

QFont wordFont() {
    return Fonts::system(22, QFont::Black);
}

// The width is the wider of the word line (two words plus a 5 pixel gap) and the blade row; the
// height stacks bladeHeights[0], the row gap and the font's line height.
QSize fallbackSize() {
    const QFontMetrics metrics(wordFont());
    const int words = metrics.horizontalAdvance(QStringLiteral("ORVELLE")) + 5 +
                      metrics.horizontalAdvance(QStringLiteral("LABS"));
    const int blades = 3 * BrandTransitionLogo::bladeWidth + 3 * bladeSpacing + playSize;
    return {qMax(words, blades), BrandTransitionLogo::bladeHeights[0] + rowSpacing + metrics.height()};
}

} // namespace

// The image is looked up and decoded once per process, so a rebuilt screen reads no file.
BrandTransitionLogo::BrandTransitionLogo(QWidget* parent)
    : BrandTransitionLogo(ORVELLELabsLogoAsset::image(), parent) {}

BrandTransitionLogo::BrandTransitionLogo(const QImage& image, QWidget* parent)
    : QWidget(parent), m_image(image) {
    setObjectName(QStringLiteral("brandTransitionLogo"));
    AccessibleRole::publish("BrandTransitionLogo", QAccessible::StaticText);
    setAccessibleName(QStringLiteral("ORVELLE LABS"));
    setFixedSize(showsImage() ? QSize(180, 122) : fallbackSize());
}

void BrandTransitionLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!showsImage()) {
        paintFallback(painter);
        return;
    }
    // Fitting keeps the image's shape: 720 by 312 inside 180 by 122 scales by min(0.25, 0.39) =
    // 0.25 to 180 by 78, then is centred vertically.
    QSizeF fitted = m_image.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(rect().center() + QPointF(0.5, 0.5));
    painter.drawImage(target, m_image, m_image.rect());
}

void BrandTransitionLogo::paintFallback(QPainter& painter) {
    const QFontMetrics metrics(wordFont());
    const int markWidth = 3 * bladeWidth + 3 * bladeSpacing + playSize;
    const int baseline = bladeHeights[0];
    qreal x = (width() - markWidth) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int height : bladeHeights) {
        // Each blade path is moved up by its own height from the shared baseline, then x steps on
        // by one blade width and one gap.
        painter.drawPath(LogoBlade{qreal(height), qreal(bladeWidth)}.path().translated(x, baseline - height));
        x += bladeWidth + bladeSpacing;
    }
    // The play symbol sits on the blades' baseline, raised by 3 points.
    const qreal playTop = baseline - playSize - 3;
    QPainterPath play;
    play.moveTo(x + 3, playTop + 2);
    play.lineTo(x + playSize - 1, playTop + playSize / 2.0);
    play.lineTo(x + 3, playTop + playSize - 2);
    play.closeSubpath();
    painter.drawPath(play);

    painter.setFont(wordFont());
    const QString left = QStringLiteral("ORVELLE");
    const QString right = QStringLiteral("LABS");
    // The same 5 pixel gap as in fallbackSize, so the centred words fit the width measured there.
    const int wordsWidth = metrics.horizontalAdvance(left) + 5 + metrics.horizontalAdvance(right);
    const qreal wordsX = (width() - wordsWidth) / 2.0;
    const qreal wordsBaseline = baseline + rowSpacing + metrics.ascent();
    painter.setPen(Qt::white);
    painter.drawText(QPointF(wordsX, wordsBaseline), left);
    painter.setPen(blueAccent());
    painter.drawText(QPointF(wordsX + metrics.horizontalAdvance(left) + 5, wordsBaseline), right);
}
