#include "BrandTransitionLogo.h"

#include "Fonts.h"
#include "Resources.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#ifndef KVB_SOURCE_ROOT
#define KVB_SOURCE_ROOT ""
#endif

namespace {

const QString logoFileName = QStringLiteral("orvelleLABS_logo_NO-CLAIM_WHITE_(blue).png");
constexpr int bladeSpacing = 4;
constexpr int rowSpacing = 12;
constexpr int playSize = 26;

QFont wordFont() {
    return Fonts::system(22, QFont::Black);
}

QSize fallbackSize() {
    const QFontMetrics metrics(wordFont());
    const int words = metrics.horizontalAdvance(QStringLiteral("ORVELLE")) + 5 +
                      metrics.horizontalAdvance(QStringLiteral("LABS"));
    const int blades = 3 * BrandTransitionLogo::bladeWidth + 3 * bladeSpacing + playSize;
    return {qMax(words, blades), BrandTransitionLogo::bladeHeights[0] + rowSpacing + metrics.height()};
}

// A bar whose top edge slopes down from full height at the left to 74 % at the right.
QPainterPath bladePath(QRectF frame) {
    QPainterPath path;
    path.moveTo(frame.left(), frame.bottom());
    path.lineTo(frame.left(), frame.top());
    path.lineTo(frame.right(), frame.top() + 0.26 * frame.height());
    path.lineTo(frame.right(), frame.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

BrandTransitionLogo::BrandTransitionLogo(QWidget* parent)
    : BrandTransitionLogo(BrandTransitionLogoAsset::image(), parent) {}

BrandTransitionLogo::BrandTransitionLogo(const QPixmap& image, QWidget* parent)
    : QWidget(parent), m_image(image) {
    setObjectName(QStringLiteral("brandTransitionLogo"));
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
    QSizeF fitted = m_image.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(rect().center() + QPointF(0.5, 0.5));
    painter.drawPixmap(target, m_image, m_image.rect());
}

void BrandTransitionLogo::paintFallback(QPainter& painter) {
    const QFontMetrics metrics(wordFont());
    const int markWidth = 3 * bladeWidth + 3 * bladeSpacing + playSize;
    const int baseline = bladeHeights[0];
    qreal x = (width() - markWidth) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int height : bladeHeights) {
        painter.drawPath(bladePath(QRectF(x, baseline - height, bladeWidth, height)));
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
    const int wordsWidth = metrics.horizontalAdvance(left) + 5 + metrics.horizontalAdvance(right);
    const qreal wordsX = (width() - wordsWidth) / 2.0;
    const qreal wordsBaseline = baseline + rowSpacing + metrics.ascent();
    painter.setPen(Qt::white);
    painter.drawText(QPointF(wordsX, wordsBaseline), left);
    painter.setPen(blueAccent());
    painter.drawText(QPointF(wordsX + metrics.horizontalAdvance(left) + 5, wordsBaseline), right);
}

QStringList BrandTransitionLogoAsset::candidateURLs(const QString& fileName) {
    const QString resources = Resources::folder();
    QStringList candidates;
    for (const QString& path :
         {resources + QLatin1Char('/') + fileName, resources + QStringLiteral("/Resources/") + fileName})
        if (QFileInfo::exists(path))
            candidates.append(path);
    // Development asset folders, only of use on the machine that built the program.
    const QString root = QStringLiteral(KVB_SOURCE_ROOT);
    if (!root.isEmpty()) {
        candidates.append(root + QStringLiteral("/Docs/UI/Assets/") + fileName);
        candidates.append(root + QStringLiteral("/docs/UI/Assets/") + fileName);
    }
    return candidates;
}

QPixmap BrandTransitionLogoAsset::image() {
    // Looked up and decoded once: rebuilding the screen must not touch the file system.
    // Never destroyed: a pixmap must not outlive the application object.
    static const QPixmap* cached = [] {
        for (const QString& path : candidateURLs(logoFileName)) {
            auto* image = new QPixmap();
            if (image->load(path))
                return image;
            delete image;
        }
        return new QPixmap();
    }();
    return *cached;
}
