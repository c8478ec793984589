// The maker logo: where it is looked for, its cropping by alpha, the one-time cache and the
// drawn mark shown when no image loads.
#include "Appearance.h"
#include "Contrast.h"
#include "MakerLogo.h"
#include "MakerLogoView.h"
#include "SystemColors.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

namespace {

// A transparent image with an opaque red block, and optionally single pixels of given alpha.
QImage imageWithBlock(QSize size, QRect block, QList<QPair<QPoint, int>> pixels = {}) {
    // ARGB32 keeps real alpha, so the transparent fill leaves alpha 0 outside the block.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(block, Qt::red);
    painter.end();
    // setPixelColor replaces the pixel rather than blending, so each listed point ends up blue
    // with exactly the given alpha, even inside the block.
    for (const auto& [point, alpha] : pixels)
        image.setPixelColor(point, QColor(0, 0, 255, alpha));
    return image;
}

bool savePng(const QImage& image, const QString& path) {
    // Creates the parent folders first, so a resources directory that does not exist yet still
    // gets the file. Returns false if the PNG cannot be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

// Visits every pixel once and counts those the predicate accepts.
int countPixels(const QImage& image, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

QImage render(QWidget& widget, const QColor& ground) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // The ground fill shows wherever the widget paints nothing, so transparent parts read back as
    // the ground colour.
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class MakerLogoTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing else in this program asks for the cached image.
    void imageIsLookedUpOnceAndCropped() {
        TestEnvironment env;
        const QString file = env.resourcesDir() + '/' + ORVELLELabsLogoAsset::logoFileName();
        // A 40×30 image whose only opaque area is a 20×10 block at (5,4); the cached image should
        // be that block alone.
        QVERIFY(savePng(imageWithBlock({40, 30}, QRect(5, 4, 20, 10)), file));
        const QImage first = ORVELLELabsLogoAsset::image();
        QCOMPARE(first.size(), QSize(20, 10));

        QVERIFY(QFile::remove(file));
        // Same cache key after the file is gone: image() returns the stored image and does not
        // read the file again. freshImage does re-read and so comes back null.
        QCOMPARE(ORVELLELabsLogoAsset::image().cacheKey(), first.cacheKey());
        QVERIFY(ORVELLELabsLogoAsset::freshImage().isNull());
        QVERIFY(savePng(imageWithBlock({8, 8}, QRect(0, 0, 8, 8)), file));
        // A new 8×8 file does not replace the cached 20×10 image.
        QCOMPARE(ORVELLELabsLogoAsset::image().size(), QSize(20, 10));
    }

    void cropping_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRect>("expected");
        // Example: (0,0) at 2/255 ≈ 0.0078 is dropped, (19,11) at 3/255 ≈ 0.0118 is kept. The crop
        // runs from the block's (3,2) to (19,11): width 19−3+1 = 17, height 11−2+1 = 10.
        QTest::newRow("transparent margins")
            << imageWithBlock({20, 12}, QRect(3, 2, 6, 5)) << QRect(3, 2, 6, 5);
        // 2/255 lies below the limit of 0.01, 3/255 above it.
        QTest::newRow("faint pixels")
            << imageWithBlock({20, 12}, QRect(3, 2, 6, 5), {{{0, 0}, 2}, {{19, 11}, 3}})
            << QRect(3, 2, 17, 10);
        // QRect() paints no block, so the single opaque pixel at (8,6) alone gives a 1×1 crop.
        QTest::newRow("one corner pixel")
            << imageWithBlock({9, 7}, QRect(), {{{8, 6}, 255}}) << QRect(8, 6, 1, 1);
        // A fully transparent image and an image without alpha both come back uncropped, not
        // empty; a null image stays null.
        QTest::newRow("transparent everywhere") << imageWithBlock({9, 7}, QRect()) << QRect(0, 0, 9, 7);
        QImage opaque(9, 7, QImage::Format_RGB32);
        opaque.fill(Qt::green);
        QTest::newRow("no alpha channel") << opaque << QRect(0, 0, 9, 7);
        QTest::newRow("null image") << QImage() << QRect();
    }

    void cropping() {
        QFETCH(QImage, image);
        QFETCH(QRect, expected);
        const QImage cropped = croppingTransparentEdges(image);
        QCOMPARE(cropped.size(), expected.size());
        // The crop must match the source region pixel for pixel, not only in size, and carry a
        // device pixel ratio of 1.
        QCOMPARE(cropped, image.copy(expected));
        QCOMPARE(cropped.devicePixelRatio(), 1.0);
    }

    void sixteenBitAlphaIsJudgedAtItsOwnPrecision() {
        // 600/65535 is below 0.01 and 700/65535 above it; eight bits would round both to 2/255.
        QImage image(6, 4, QImage::Format_RGBA64);
        image.fill(Qt::transparent);
        image.setPixelColor(0, 0, QColor::fromRgba64(0, 0, 65535, 600));
        image.setPixelColor(4, 3, QColor::fromRgba64(0, 0, 65535, 700));
        image.setPixelColor(2, 1, QColor::fromRgba64(0, 0, 65535, 65535));
        // The kept pixels are (2,1) and (4,3): x runs 2..4 and y 1..3, giving 3×3. Pixel (0,0) at
        // 600/65535 is dropped.
        QCOMPARE(croppingTransparentEdges(image).size(), QSize(3, 3));
    }

    void candidatesPutTheResourcesFolderFirst() {
        TestEnvironment env;
        const QString name = ORVELLELabsLogoAsset::logoFileName();
        const QStringList development = ORVELLELabsLogoAsset::candidateURLs(name);
        // No resources folder yet: only the checkout's two.
        QCOMPARE(development, QStringList({TestPaths::sourceDir() + "/Docs/UI/Assets/" + name,
                                           TestPaths::sourceDir() + "/docs/UI/Assets/" + name}));

        // Once the file exists in the resources folder, that path is put in front of the checkout
        // paths.
        QVERIFY(savePng(imageWithBlock({4, 4}, QRect(0, 0, 4, 4)), env.resourcesDir() + '/' + name));
        QCOMPARE(ORVELLELabsLogoAsset::candidateURLs(name),
                 QStringList{env.resourcesDir() + '/' + name} + development);

        // Every ".png" inside the name goes before the extension is added again.
        QVERIFY(TestFiles::writeFile(env.resourcesDir() + "/mark_v2.png", "x"));
        // Example: "mark.png_v2.png" loses both ".png" to become "mark_v2", and ".png" is then
        // added back, giving "mark_v2.png".
        QCOMPARE(ORVELLELabsLogoAsset::candidateURLs("mark.png_v2.png").value(0),
                 env.resourcesDir() + "/mark_v2.png");
    }

    void firstLoadableCandidateWins() {
        TestEnvironment env;
        const QString missing = env.root() + "/missing.png";
        const QString notAnImage = env.root() + "/text.png";
        const QString first = env.root() + "/first.png";
        const QString second = env.root() + "/second.png";
        QVERIFY(TestFiles::writeFile(notAnImage, "not an image"));
        QVERIFY(savePng(imageWithBlock({5, 3}, QRect(0, 0, 5, 3)), first));
        QVERIFY(savePng(imageWithBlock({7, 2}, QRect(0, 0, 7, 2)), second));
        // Candidates are tried in order: the missing file and the text file are skipped, and first
        // (5×3) wins over second (7×2). No loadable candidate, or none at all, gives a null image.
        QCOMPARE(ORVELLELabsLogoAsset::firstImage({missing, notAnImage, first, second}).size(), QSize(5, 3));
        QVERIFY(ORVELLELabsLogoAsset::firstImage({missing, notAnImage}).isNull());
        QVERIFY(ORVELLELabsLogoAsset::firstImage({}).isNull());
    }

    void bladeSlopesDownToTheRight() {
        // The blade's height comes first (44) and its width second (12), as the bounding rectangle
        // shows.
        const QPainterPath blade = LogoBlade{44, 12}.path();
        QCOMPARE(blade.boundingRect(), QRectF(0, 0, 12, 44));
        QVERIFY(blade.contains(QPointF(0.5, 0.5)));
        QVERIFY(!blade.contains(QPointF(11.5, 10.5))); // above the right edge's top at 11.44
        QVERIFY(blade.contains(QPointF(11.5, 12)));
        QVERIFY(blade.contains(QPointF(11.5, 43.5)));
    }

    void imageIsFittedAndCentred_data() {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QRect>("expected");
        // The widget is 150×82. For wide, 300×100 scales to 150×50 with top (82−50)/2 = 16. For
        // tall, 20×40 scales to 41×82 with left ≈ (150−41)/2, expected 55. For the small image,
        // 15×8 scales up to 150×80 with top 1.
        QTest::newRow("wide") << QSize(300, 100) << QRect(0, 16, 150, 50);
        QTest::newRow("tall") << QSize(20, 40) << QRect(55, 0, 41, 82);
        QTest::newRow("small is scaled up") << QSize(15, 8) << QRect(0, 1, 150, 80);
    }

    void imageIsFittedAndCentred() {
        QFETCH(QSize, imageSize);
        QFETCH(QRect, expected);
        // On a dark ground the image is drawn as it is (a light one deepens its tints).
        Appearance::setOverride(Appearance::Override::Dark);
        ORVELLELabsLogo logo(imageWithBlock(imageSize, QRect(QPoint(0, 0), imageSize)));
        QVERIFY(logo.showsImage());
        QCOMPARE(logo.size(), QSize(150, 82));
        QCOMPARE(logo.accessibleName(), QString("ORVELLE LABS"));
        QCOMPARE(logo.imageRect(), expected);
        const QImage shown = render(logo, Qt::black);
        Appearance::setOverride(Appearance::Override::None);
        QCOMPARE(shown.pixelColor(expected.center()), QColor(Qt::red));
        // The pixel just above the fitted image must still be the black ground, so nothing is
        // drawn outside imageRect.
        if (expected.top() > 0)
            QCOMPARE(shown.pixelColor(75, expected.top() - 1), QColor(Qt::black));
    }

    void missingFileShowsTheDrawnMark_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void missingFileShowsTheDrawnMark() {
        QFETCH(bool, dark);
        Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
        TestEnvironment env;
        // A missing file yields a null image, which makes the widget fall back to the drawn mark
        // with an empty image rect.
        ORVELLELabsLogo logo(ORVELLELabsLogoAsset::firstImage({env.root() + "/missing.png"}));
        QVERIFY(!logo.showsImage());
        QVERIFY(logo.imageRect().isEmpty());

        // On a mid grey ground: the blades take the scheme's label colour, "ORVELLE" the primary
        // text colour (white in the dark scheme; white would vanish on the light sidebar) and
        // "LABS" stays blue, deepened in the light scheme.
        const QImage shown = render(logo, Qt::gray);
        Appearance::setOverride(Appearance::Override::None);
        const QColor label = dark ? Qt::white : Qt::black;
        // Rows 0–40 hold the blades and rows 50–81 the words; the pixel-count thresholds only
        // check that each colour really appears.
        const QImage blades = shown.copy(0, 0, 150, 41);
        QVERIFY(countPixels(blades, [&](QColor c) { return c == label; }) > 400);
        const QImage words = shown.copy(0, 50, 150, 32);
        const QRgb word = SystemColors::primaryText().resolved(dark).rgb();
        QVERIFY(countPixels(words, [&](QColor c) { return c.rgb() == word; }) > 50);
        QVERIFY(countPixels(words, [](QColor c) {
                    // Counts clearly blue pixels: blue above red by more than 60 and above green
                    // by more than 30.
                    return c.blue() > c.red() + 60 && c.blue() > c.green() + 30;
                }) > 50);
    }

    void lightGroundRecoloursTheImage() {
        // The logo file is made for dark grounds: on the light sidebar its white turns into the
        // primary text colour and its blue deepens until it reads.
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(0, 0, 20, 20, Qt::white);
        painter.fillRect(20, 0, 20, 20, SystemColors::brandBlue().light);
        painter.end();
        // The light sidebar colour, used both as the ground and as the surface for the contrast
        // check.
        const QColor sidebar = Contrast::hardestSurface(false);
        Appearance::setOverride(Appearance::Override::Light);
        ORVELLELabsLogo logo(image);
        const QImage shown = render(logo, sidebar);
        Appearance::setOverride(Appearance::Override::None);
        // No pure white may survive on the light ground, while many pixels must take the light
        // primary text colour.
        QCOMPARE(countPixels(shown, [](QColor c) { return c == Qt::white; }), 0);
        const QRgb word = SystemColors::primaryText().light.rgb();
        QVERIFY(countPixels(shown, [&](QColor c) { return c.rgb() == word; }) > 100);
        QVERIFY(countPixels(shown, [&](QColor c) {
                    // The recoloured blue must still be blue and reach the minimum contrast ratio
                    // against the sidebar.
                    return c.blue() > c.red() + 60 && Contrast::ratio(c, sidebar) >= Contrast::minimumRatio;
                }) > 100);
    }
};

int main(int argc, char** argv) {
    // A QApplication is needed because widgets are rendered. qExec runs the slots in declaration
    // order, which the first test's reliance on an empty cache depends on.
    QApplication app(argc, argv);
    MakerLogoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_maker_logo.moc"
