// Draws the maker logo (white "ORVELLE" and blue "LABS" on a transparent ground) and the
// application icon, so the project ships no image from elsewhere.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage drawLogo() {
    QImage image(720, 312, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = QColor::fromRgbF(0.2f, 0.56f, 1.0f);

    // A ring of three arcs stands for the maker's mark above the word mark.
    QPen ring(blue, 14, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ring);
    const QRectF circle(310, 18, 100, 100);
    for (int i = 0; i < 3; ++i)
        painter.drawArc(circle, (i * 120 + 20) * 16, 80 * 16);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(circle.center(), 16, 16);

    QFont font("DejaVu Sans");
    font.setBold(true);
    const QString left = QStringLiteral("ORVELLE");
    const QString right = QStringLiteral(" LABS");
    // The largest size whose word mark fits with a margin, whatever font the machine has.
    int size = 110;
    do {
        font.setPixelSize(--size);
    } while (QFontMetrics(font).horizontalAdvance(left + right) > image.width() - 48 && size > 12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(left + right);
    const int x = (image.width() - width) / 2;
    const int baseline = 260;
    painter.setPen(Qt::white);
    painter.drawText(x, baseline, left);
    painter.setPen(blue);
    painter.drawText(x + metrics.horizontalAdvance(left), baseline, right);
    return image;
}

QImage drawIcon() {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QLinearGradient ground(0, 0, 0, 256);
    ground.setColorAt(0, QColor(16, 42, 70));
    ground.setColorAt(1, QColor(5, 13, 18));
    painter.fillPath(tile, ground);

    // A database cylinder with a shield-like arrow: "the library is backed up".
    const QColor blue = QColor::fromRgbF(0.2f, 0.56f, 1.0f);
    painter.setPen(QPen(Qt::white, 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(64, 52, 128, 40));
    painter.drawLine(QPointF(64, 72), QPointF(64, 176));
    painter.drawLine(QPointF(192, 72), QPointF(192, 176));
    painter.drawArc(QRectF(64, 156, 128, 40), 180 * 16, 180 * 16);
    painter.drawArc(QRectF(64, 104, 128, 40), 180 * 16, 180 * 16);
    painter.setPen(QPen(blue, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(150, 196), QPointF(176, 222), QPointF(222, 168)}));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    if (!drawLogo().save(QString::fromLocal8Bit(argv[1]), "PNG"))
        return 1;
    if (!drawIcon().save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return 1;
    return 0;
}
