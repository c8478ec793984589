/*
 * Finds the maker's logo among a few candidate files, loads the first one that decodes, and trims
 * its transparent border. freshImage() passes candidateURLs() to firstImage(); image() runs that
 * once and crops the result with croppingTransparentEdges(), keeping it in a function-local
 * static.
 */
#include "MakerLogo.h"

#include "Resources.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRect>

#include <algorithm>

namespace {

// A pixel counts as visible above this alpha.
constexpr double visibleAlpha = 0.01;

QString developmentRoot() {
    return QStringLiteral(KVB_DEVELOPMENT_ROOT);
}

// Bounding box of the pixels whose alpha is above visibleAlpha. Converting to 16 bits per channel
// first lets one loop read alpha the same way for any source format. For example, alpha 700 of
// 65535 is about 0.0107 and counts as visible, while 600 (about 0.0092) does not.
QRect visibleBounds(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA64);
    // left and top start past the far edges and right and bottom at -1, so the first visible pixel
    // sets all four.
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (row[x].alpha() / 65535.0 <= visibleAlpha)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A right that is still -1 means no pixel passed; the empty rect makes
    // croppingTransparentEdges keep the whole image.
    if (right < 0)
        return {};
    // The two-point QRect is inclusive, so a single visible pixel at (3, 5) gives a 1 by 1 rect.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QImage ORVELLELabsLogoAsset::image() {
    // A function-local static is initialised once, even with threads racing; every later call
    // returns that same image.
    static const QImage cachedImage = croppingTransparentEdges(freshImage());
    return cachedImage;
}

QStringList ORVELLELabsLogoAsset::candidateURLs(const QString& fileName) {
    QStringList candidates;
    QString resourceName = fileName;
    // remove() takes out every ".png" in the name, not only a trailing one, so "a.png.png" becomes
    // "a" before ".png" is appended again.
    resourceName.remove(QStringLiteral(".png"));
    const QString resource = Resources::folder() + QLatin1Char('/') + resourceName + QStringLiteral(".png");
    if (QFileInfo(resource).isFile())
        candidates.append(resource);
    // The two development paths are added without checking that they exist; firstImage skips any
    // that fail to load.
    candidates.append(developmentRoot() + QStringLiteral("/Docs/UI/Assets/") + fileName);
    candidates.append(developmentRoot() + QStringLiteral("/docs/UI/Assets/") + fileName);
    return candidates;
}

QImage ORVELLELabsLogoAsset::firstImage(const QStringList& candidates) {
    for (const QString& path : candidates) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage croppingTransparentEdges(const QImage& image) {
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    const QRect bounds = visibleBounds(image);
    if (bounds.isEmpty() || bounds == image.rect())
        return image;
    QImage cropped = image.copy(bounds);
    // The crop is reported at device pixel ratio 1, whatever ratio the source had.
    cropped.setDevicePixelRatio(1.0);
    return cropped;
}
