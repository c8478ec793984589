#include "MakerLogoView.h"

#include "Appearance.h"
#include "Fonts.h"
#include "MakerLogo.h"
#include "SymbolIcon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

const QSize logoSize(150, 82);
constexpr qreal stackSpacing = 4;
constexpr qreal bladeSpacing = 3;
constexpr qreal bladeWidth = 12;
constexpr qreal bladeHeights[] = {44, 34, 25};
constexpr int playSize = 21;
constexpr qreal playLift = 2;
constexpr qreal wordSpacing = 4;
constexpr qreal wordPoints = 17;

QColor labsBlue() {
    return QColor::fromRgbF(0.18f, 0.55f, 1.0f);
}

} // namespace

QPainterPath LogoBlade::path() const {
    QPainterPath blade;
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
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QSize margin = (size() - fitted) / 2;
    return QRect(QPoint(margin.width(), margin.height()), fitted);
}

void ORVELLELabsLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull())
        painter.drawImage(imageRect(), m_image);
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
    const qreal top = (height() - stackHeight) / 2;
    const qreal bottom = top + bladesRowHeight;

    // Blades and play symbol share the row's bottom edge.
    qreal x = (width() - bladesRowWidth) / 2;
    for (const qreal bladeHeight : bladeHeights) {
        const LogoBlade blade{bladeHeight, bladeWidth};
        painter.fillPath(blade.path().translated(x, bottom - bladeHeight), foreground);
        x += bladeWidth + bladeSpacing;
    }
    const QPixmap play = SymbolIcon::pixmap(QStringLiteral("play.fill"), foreground, playSize);
    painter.drawPixmap(QRectF(x, bottom - playSize - playLift, playSize, playSize), play, play.rect());

    const qreal wordsLeft = (width() - wordsWidth) / 2;
    const qreal baseline = bottom + stackSpacing + metrics.ascent();
    painter.setFont(wordFont);
    painter.setPen(QColor(Qt::white));
    painter.drawText(QPointF(wordsLeft, baseline), orvelle);
    painter.setPen(labsBlue());
    painter.drawText(QPointF(wordsLeft + orvelleWidth + wordSpacing, baseline), labs);
}
