#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The maker's logo image, found in the resources folder or, on a machine that holds the source
// tree, in its development folders. Every function may run on any thread.
class ORVELLELabsLogoAsset {
public:
    ORVELLELabsLogoAsset() = delete;

    static QString logoFileName() { return QStringLiteral("orvelleLABS_logo_NO-CLAIM_WHITE_(blue).png"); }

    // Looked up and cropped to its visible pixels on the first call; later calls return that
    // result, so a file added or removed while the application runs goes unnoticed. Null when
    // no candidate loads.
    static QImage image();
    // The files to try, in order: the resources folder's copy (only when it exists, its name
    // with every ".png" taken out and ".png" appended), then the development checkout's two.
    static QStringList candidateURLs(const QString& fileName);
    // The first candidate that loads as an image; null when none does.
    static QImage firstImage(const QStringList& candidates);
    // The logo as it is on disk now, uncropped and uncached.
    static QImage freshImage() { return firstImage(candidateURLs(logoFileName())); }
};

// `image` cut to the bounding box of its pixels whose alpha exceeds 0.01; the image itself when
// every pixel is visible or none is.
QImage croppingTransparentEdges(const QImage& image);
