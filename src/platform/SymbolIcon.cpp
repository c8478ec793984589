/*
 * Turns symbol names into tinted pixmaps and icons. pixmap() first looks the name up in a table of
 * installed theme SVGs, renders that file and recolours it. Failing that, it paints the glyph
 * itself with QPainter, using a pen width scaled to the size, for the names on a fixed list. Any
 * other name falls back to the checklist drawing with a one-time warning. icon() asks pixmap() for
 * 1x and 2x sizes, and knownNames() and resolves() report what the two tables cover.
 */
#include "SymbolIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSvgRenderer>

namespace {

// Maps a symbol name to a path under the theme root; several names share one file, for example
// both externaldrive names map to the same drive icon.
const QHash<QString, QString>& themeFiles() {
    static const QHash<QString, QString> files = {
        {"arrow.clockwise", "actions/view-refresh-symbolic.svg"},
        {"arrow.clockwise.square", "actions/view-refresh-symbolic.svg"},
        {"chevron.left", "actions/go-previous-symbolic.svg"},
        {"chevron.right", "actions/go-next-symbolic.svg"},
        {"checkmark", "actions/object-select-symbolic.svg"},
        {"shield.lefthalf.filled", "status/security-medium-symbolic.svg"},
        {"doc.on.doc", "actions/edit-copy-symbolic.svg"},
        {"doc.on.clipboard", "actions/edit-paste-symbolic.svg"},
        {"doc.text", "mimetypes/text-x-generic-symbolic.svg"},
        {"envelope", "status/mail-unread-symbolic.svg"},
        {"exclamationmark.triangle.fill", "status/dialog-warning-symbolic.svg"},
        {"externaldrive", "devices/drive-harddisk-symbolic.svg"},
        {"externaldrive.fill", "devices/drive-harddisk-symbolic.svg"},
        {"folder", "places/folder-symbolic.svg"},
        {"gearshape", "emblems/emblem-system-symbolic.svg"},
        {"calendar.badge.clock", "status/appointment-soon-symbolic.svg"},
        {"lock.open", "status/changes-allow-symbolic.svg"},
        {"lock.open.fill", "status/changes-allow-symbolic.svg"},
        {"magnifyingglass", "actions/system-search-symbolic.svg"},
        {"pencil", "actions/document-edit-symbolic.svg"},
        {"play.fill", "actions/media-playback-start-symbolic.svg"},
        {"plus", "actions/list-add-symbolic.svg"},
        {"rectangle.stack.badge.plus", "actions/tab-new-symbolic.svg"},
        {"speedometer", "status/power-profile-performance-symbolic.svg"},
        {"trash", "places/user-trash-symbolic.svg"},
    };
    return files;
}

// Names drawn by the project: the installed set has nothing that reads the same.
const QStringList& drawnNames() {
    // Every name here must be handled by drawGlyph. pixmap() only calls drawn() with names on this
    // list, and drawGlyph's final branch draws the checklist for anything it does not match.
    static const QStringList names = {"stethoscope",
                                      "waveform.path.ecg",
                                      "checklist.checked",
                                      "square.stack.3d.up",
                                      "square.stack.3d.up.fill",
                                      "square.stack.3d.up.slash",
                                      "info.circle",
                                      "info.circle.fill",
                                      "questionmark.circle",
                                      "checkmark.circle.fill",
                                      "hourglass",
                                      "macwindow",
                                      "arrow.right",
                                      "checkmark.shield",
                                      "checkmark.shield.fill",
                                      "externaldrive.badge.plus",
                                      "externaldrive.connected.to.line.below",
                                      "number.circle",
                                      "slider.horizontal.3",
                                      "folder.fill",
                                      "clock.fill",
                                      "clock.arrow.circlepath",
                                      "server.rack",
                                      "wrench.and.screwdriver",
                                      "wrench.and.screwdriver.fill",
                                      "bolt.horizontal.circle"};
    return names;
}

QString themeRoot() {
    // A fixed absolute location: if the theme is not installed, themeFile() finds nothing and
    // every name goes down the drawn path.
    return QStringLiteral("/usr/share/icons/Adwaita/scalable/");
}

void drawStack(QPainter& p, qreal s, bool filled, bool slashed) {
    // Layers are drawn from the bottom one (i = 2, top corner at 0.58 s) up to the top one (0.22
    // s), so each filled layer covers the outline of the layer below it.
    for (int i = 2; i >= 0; --i) {
        const qreal y = s * (0.22 + 0.18 * i);
        QPainterPath layer;
        layer.moveTo(s * 0.5, y);
        layer.lineTo(s * 0.9, y + s * 0.14);
        layer.lineTo(s * 0.5, y + s * 0.28);
        layer.lineTo(s * 0.1, y + s * 0.14);
        layer.closeSubpath();
        if (filled)
            p.fillPath(layer, p.pen().color());
        p.drawPath(layer);
    }
    if (slashed)
        p.drawLine(QPointF(s * 0.12, s * 0.12), QPointF(s * 0.88, s * 0.88));
}

void drawClockHands(QPainter& p, QPointF centre, qreal length) {
    // The hour hand points straight up; the other hand points right and slightly down, at 0.7 of
    // the length.
    p.drawLine(centre, centre - QPointF(0, length));
    p.drawLine(centre, centre + QPointF(length * 0.7, length * 0.35));
}

// A circle, outlined or filled; a filled one has its glyph cut out of it.
void drawCircled(QPainter& p, const QString& name, qreal s) {
    const bool filled = name.endsWith(QLatin1String(".fill"));
    const QPointF centre(s / 2, s / 2);
    const qreal radius = s * 0.42;
    if (filled) {
        p.setBrush(p.pen().color());
        p.drawEllipse(centre, radius, radius);
        p.setBrush(Qt::NoBrush);
        // From here on every stroke erases instead of painting, so the glyph shows as transparent
        // lines through the disc.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    } else {
        p.drawEllipse(centre, radius, radius);
    }
    // The inner glyph is chosen by name prefix; any other name, such as checkmark.circle.fill,
    // gets the check mark.
    if (name.startsWith(QLatin1String("clock"))) {
        drawClockHands(p, centre, s * 0.24);
    } else if (name.startsWith(QLatin1String("info"))) {
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.72));
        // The dot; in the clearing mode of a filled circle it is cut out as well.
        p.save();
        // The dot is filled with the pen colour and has no outline. save() and restore() keep the
        // caller's pen and brush, while the clearing mode set earlier stays in force.
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.31), s * 0.055, s * 0.055);
        p.restore();
    } else if (name.startsWith(QLatin1String("number"))) {
        // The number sign, slightly slanted.
        p.drawLine(QPointF(s * 0.44, s * 0.28), QPointF(s * 0.40, s * 0.72));
        p.drawLine(QPointF(s * 0.62, s * 0.28), QPointF(s * 0.58, s * 0.72));
        p.drawLine(QPointF(s * 0.30, s * 0.42), QPointF(s * 0.72, s * 0.42));
        p.drawLine(QPointF(s * 0.28, s * 0.58), QPointF(s * 0.70, s * 0.58));
    } else if (name.startsWith(QLatin1String("questionmark"))) {
        QPainterPath hook;
        // The path has two curves: the hook's top arc, then a curve down to the stem end at 0.6 s,
        // above the dot at 0.72 s.
        hook.moveTo(s * 0.38, s * 0.38);
        hook.cubicTo(s * 0.38, s * 0.24, s * 0.62, s * 0.24, s * 0.62, s * 0.38);
        hook.cubicTo(s * 0.62, s * 0.48, s * 0.5, s * 0.48, s * 0.5, s * 0.6);
        p.drawPath(hook);
        p.save();
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.05, s * 0.05);
        p.restore();
    } else {
        p.drawPolyline(QPolygonF(
            {QPointF(s * 0.32, s * 0.52), QPointF(s * 0.45, s * 0.65), QPointF(s * 0.69, s * 0.38)}));
    }
    // Reset in every case so the clearing mode never leaks into later drawing on the same painter.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPainterPath shieldShape(qreal s) {
    QPainterPath shield;
    shield.moveTo(s * 0.5, s * 0.08);
    shield.lineTo(s * 0.86, s * 0.2);
    shield.lineTo(s * 0.86, s * 0.46);
    shield.cubicTo(s * 0.86, s * 0.7, s * 0.7, s * 0.84, s * 0.5, s * 0.94);
    shield.cubicTo(s * 0.3, s * 0.84, s * 0.14, s * 0.7, s * 0.14, s * 0.46);
    shield.lineTo(s * 0.14, s * 0.2);
    shield.closeSubpath();
    return shield;
}

// A shield with a check mark; the filled one has the mark cut out of it.
void drawCheckedShield(QPainter& p, bool filled, qreal s) {
    const QPainterPath shield = shieldShape(s);
    if (filled) {
        p.fillPath(shield, p.pen().color());
        // The solid shield is outlined too, so its edge has the same width as the outline
        // variant's.
        p.drawPath(shield);
        // The check mark drawn next is then erased out of the solid shield.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    } else {
        p.drawPath(shield);
    }
    p.drawPolyline(
        QPolygonF({QPointF(s * 0.34, s * 0.5), QPointF(s * 0.46, s * 0.62), QPointF(s * 0.67, s * 0.38)}));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A drive seen from the front, its light near the trailing end.
void drawDrive(QPainter& p, const QRectF& body, qreal s) {
    p.drawRoundedRect(body, s * 0.08, s * 0.08);
    p.save();
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    // The light sits 0.16 s in from the body's right edge, on its vertical centre.
    p.drawEllipse(QPointF(body.right() - s * 0.16, body.center().y()), s * 0.05, s * 0.05);
    p.restore();
}

// A drive with a plus badge above its trailing end.
void drawDriveWithPlus(QPainter& p, qreal s) {
    drawDrive(p, QRectF(s * 0.06, s * 0.46, s * 0.72, s * 0.34), s);
    const QPointF badge(s * 0.78, s * 0.22);
    // A plus whose arms reach 0.15 s each way from the badge centre, above the drive's right end.
    p.drawLine(badge - QPointF(s * 0.15, 0), badge + QPointF(s * 0.15, 0));
    p.drawLine(badge - QPointF(0, s * 0.15), badge + QPointF(0, s * 0.15));
}

// A drive on a line: a server reached over the network.
void drawConnectedDrive(QPainter& p, qreal s) {
    drawDrive(p, QRectF(s * 0.12, s * 0.1, s * 0.76, s * 0.36), s);
    p.drawLine(QPointF(s * 0.5, s * 0.46), QPointF(s * 0.5, s * 0.84));
    p.drawLine(QPointF(s * 0.08, s * 0.84), QPointF(s * 0.92, s * 0.84));
}

// Three horizontal tracks, each with its knob at a different place.
void drawSliders(QPainter& p, qreal s) {
    // Knob positions as fractions of s, one per track from top to bottom.
    const qreal knobs[] = {0.66, 0.34, 0.56};
    for (int i = 0; i < 3; ++i) {
        // Tracks sit at 0.24 s, 0.50 s and 0.76 s.
        const qreal y = s * (0.24 + 0.26 * i);
        p.drawLine(QPointF(s * 0.08, y), QPointF(s * 0.92, y));
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(s * knobs[i], y), s * 0.085, s * 0.085);
        p.restore();
    }
}

// A solid folder with a tab on its back panel; round joins round its corners.
void drawFilledFolder(QPainter& p, qreal s) {
    // Six points: the back panel with its raised tab on the left, then the front. The filled
    // polygon takes its rounded corners from the round-join pen.
    const QPolygonF folder({QPointF(s * 0.08, s * 0.22), QPointF(s * 0.38, s * 0.22), QPointF(s * 0.46, s * 0.32),
                            QPointF(s * 0.92, s * 0.32), QPointF(s * 0.92, s * 0.8), QPointF(s * 0.08, s * 0.8)});
    p.save();
    p.setBrush(p.pen().color());
    p.drawPolygon(folder);
    p.restore();
}

// Two short wings behind `tip`, opening against `direction`.
void drawArrowHead(QPainter& p, QPointF tip, QPointF direction, qreal length) {
    // back points from the tip in the opposite direction to direction; turning it by -40° and +40°
    // gives the two wings.
    const QLineF back(tip, tip - direction);
    for (const qreal turn : {-40.0, 40.0}) {
        QLineF wing = back;
        wing.setAngle(back.angle() + turn);
        wing.setLength(length);
        p.drawLine(wing);
    }
}

// A clock inside a circular arrow that runs back round it: history.
void drawClockWithCirclePath(QPainter& p, qreal s) {
    const QRectF ring(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    QPainterPath arc;
    // Qt arc angles run counter-clockwise from three o'clock. Starting at 150° and sweeping -300°
    // clockwise ends at 210°, the lower left, and leaves a 60° gap centred on nine o'clock.
    arc.arcMoveTo(ring, 150);
    arc.arcTo(ring, 150, -300);
    p.drawPath(arc);
    // The arc ends at the lower left, running up towards the gap.
    drawArrowHead(p, arc.currentPosition(), QPointF(-0.5, -0.866), s * 0.16);
    drawClockHands(p, QPointF(s / 2, s / 2), s * 0.2);
}

// Three rack units, each with its light on the leading side.
void drawServerRack(QPainter& p, qreal s) {
    for (int i = 0; i < 3; ++i) {
        // Units are 0.24 s tall and spaced 0.28 s apart, so their tops are at 0.10 s, 0.38 s and
        // 0.66 s, and the last ends at 0.90 s.
        const QRectF unit(s * 0.1, s * (0.1 + 0.28 * i), s * 0.8, s * 0.24);
        p.drawRoundedRect(unit, s * 0.05, s * 0.05);
        p.save();
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(unit.left() + s * 0.14, unit.center().y()), s * 0.04, s * 0.04);
        p.restore();
        // A line runs from right of the light to 0.1 s short of the unit's right edge.
        p.drawLine(QPointF(unit.left() + s * 0.3, unit.center().y()), QPointF(unit.right() - s * 0.1, unit.center().y()));
    }
}

// A wrench and a screwdriver crossed; the filled pair has solid handles and a solid wrench head.
void drawWrenchAndScrewdriver(QPainter& p, bool filled, qreal s) {
    p.save();
    if (filled) {
        // Solid shapes and a heavier line, so the pair reads as filled beside the outline.
        p.setBrush(p.pen().color());
        QPen heavier = p.pen();
        // The pen is widened by 1.8 inside save(), so restore() at the end gives the caller back
        // its width.
        heavier.setWidthF(heavier.widthF() * 1.8);
        p.setPen(heavier);
    }
    p.translate(s / 2, s / 2);
    // The drawing uses a frame centred on the icon and turned 45°; the later -90° turn makes the
    // wrench cross the screwdriver at right angles.
    p.rotate(45);
    // Screwdriver: handle at the bottom, blade up to a flat tip.
    p.drawRoundedRect(QRectF(-s * 0.08, s * 0.1, s * 0.16, s * 0.32), s * 0.05, s * 0.05);
    p.drawLine(QPointF(0, s * 0.1), QPointF(0, -s * 0.38));
    p.drawLine(QPointF(-s * 0.035, -s * 0.4), QPointF(s * 0.035, -s * 0.4));
    p.rotate(-90);
    // Wrench: a straight handle and an open jaw at the top.
    p.drawRoundedRect(QRectF(-s * 0.05, -s * 0.12, s * 0.1, s * 0.54), s * 0.05, s * 0.05);
    const QRectF head(-s * 0.15, -s * 0.43, s * 0.3, s * 0.3);
    QPainterPath jaw;
    jaw.arcMoveTo(head, 120);
    // A 300° arc from 120° ends at 60° and leaves a 60° opening at the top of the head. The path
    // then runs to just above the head's centre and closes, which outlines the notch.
    jaw.arcTo(head, 120, 300);
    jaw.lineTo(head.center() - QPointF(0, s * 0.02));
    jaw.closeSubpath();
    p.drawPath(jaw);
    p.restore();
}

// A circle with a bolt of lightning lying across it.
void drawHorizontalBoltCircle(QPainter& p, qreal s) {
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.42, s * 0.42);
    const QPolygonF bolt({QPointF(s * 0.22, s * 0.53), QPointF(s * 0.52, s * 0.31), QPointF(s * 0.48, s * 0.46),
                          QPointF(s * 0.78, s * 0.47), QPointF(s * 0.48, s * 0.69), QPointF(s * 0.52, s * 0.54)});
    p.save();
    p.setBrush(p.pen().color());
    // A thinner, round-joined outline at half the pen width softens the bolt's points without
    // thickening it.
    p.setPen(QPen(p.pen().color(), p.pen().widthF() * 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(bolt);
    p.restore();
}

// Exact names are tested before the broad ".circle" test, so bolt.horizontal.circle and
// clock.arrow.circlepath get their own drawings rather than drawCircled. checklist.checked, and
// any name that matches nothing, reach the last branch.
void drawGlyph(QPainter& p, const QString& name, qreal s) {
    if (name == QLatin1String("arrow.right")) {
        p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.86, s * 0.5));
        p.drawPolyline(
            QPolygonF({QPointF(s * 0.56, s * 0.2), QPointF(s * 0.86, s * 0.5), QPointF(s * 0.56, s * 0.8)}));
    } else if (name.startsWith(QLatin1String("checkmark.shield"))) {
        drawCheckedShield(p, name.endsWith(QLatin1String(".fill")), s);
    } else if (name == QLatin1String("externaldrive.badge.plus")) {
        drawDriveWithPlus(p, s);
    } else if (name == QLatin1String("externaldrive.connected.to.line.below")) {
        drawConnectedDrive(p, s);
    } else if (name == QLatin1String("slider.horizontal.3")) {
        drawSliders(p, s);
    } else if (name == QLatin1String("folder.fill")) {
        drawFilledFolder(p, s);
    } else if (name == QLatin1String("clock.arrow.circlepath")) {
        drawClockWithCirclePath(p, s);
    } else if (name == QLatin1String("server.rack")) {
        drawServerRack(p, s);
    } else if (name.startsWith(QLatin1String("wrench.and.screwdriver"))) {
        drawWrenchAndScrewdriver(p, name.endsWith(QLatin1String(".fill")), s);
    } else if (name == QLatin1String("bolt.horizontal.circle")) {
        drawHorizontalBoltCircle(p, s);
    } else if (name.contains(QLatin1String(".circle")) || name == QLatin1String("clock.fill")) {
        drawCircled(p, name, s);
    } else if (name == QLatin1String("hourglass")) {
        // Top and bottom bars, then two crossing polylines that form the sides of the glass.
        p.drawLine(QPointF(s * 0.25, s * 0.12), QPointF(s * 0.75, s * 0.12));
        p.drawLine(QPointF(s * 0.25, s * 0.88), QPointF(s * 0.75, s * 0.88));
        p.drawPolyline(QPolygonF({QPointF(s * 0.3, s * 0.12), QPointF(s * 0.3, s * 0.25),
                                  QPointF(s * 0.7, s * 0.75), QPointF(s * 0.7, s * 0.88)}));
        p.drawPolyline(QPolygonF({QPointF(s * 0.7, s * 0.12), QPointF(s * 0.7, s * 0.25),
                                  QPointF(s * 0.3, s * 0.75), QPointF(s * 0.3, s * 0.88)}));
    } else if (name == QLatin1String("macwindow")) {
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.18, s * 0.8, s * 0.64), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.1, s * 0.36), QPointF(s * 0.9, s * 0.36));
    } else if (name.startsWith(QLatin1String("square.stack.3d.up"))) {
        drawStack(p, s, name.endsWith(QLatin1String(".fill")), name.endsWith(QLatin1String(".slash")));
    } else if (name == QLatin1String("waveform.path.ecg")) {
        // A flat baseline broken by one spike up to 0.2 s and a dip down to 0.85 s.
        p.drawPolyline(
            QPolygonF({QPointF(s * 0.05, s * 0.55), QPointF(s * 0.3, s * 0.55), QPointF(s * 0.4, s * 0.2),
                       QPointF(s * 0.55, s * 0.85), QPointF(s * 0.65, s * 0.45), QPointF(s * 0.72, s * 0.55),
                       QPointF(s * 0.95, s * 0.55)}));
    } else if (name == QLatin1String("stethoscope")) {
        QPainterPath tube;
        tube.moveTo(s * 0.2, s * 0.1);
        tube.cubicTo(s * 0.15, s * 0.55, s * 0.55, s * 0.55, s * 0.5, s * 0.1);
        tube.moveTo(s * 0.35, s * 0.45);
        tube.cubicTo(s * 0.35, s * 0.95, s * 0.75, s * 0.95, s * 0.75, s * 0.6);
        p.drawPath(tube);
        p.drawEllipse(QPointF(s * 0.75, s * 0.52), s * 0.09, s * 0.09);
    } else { // checklist.checked
        // Three rows at 0.25 s, 0.50 s and 0.75 s, each a tick followed by a line.
        for (int i = 0; i < 3; ++i) {
            const qreal y = s * (0.25 + 0.25 * i);
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.1, y), QPointF(s * 0.18, y + s * 0.07), QPointF(s * 0.3, y - s * 0.08)}));
            p.drawLine(QPointF(s * 0.42, y), QPointF(s * 0.9, y));
        }
    }
}

QPixmap drawn(const QString& name, const QColor& tint, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen width grows with size but never drops below 1.5: 14 px gives 1.5 and 28 px gives
    // 2.0.
    painter.setPen(QPen(tint, qMax(1.5, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // size is passed as s, so every drawing above works in fractions of the pixmap's side.
    drawGlyph(painter, name, size);
    return pixmap;
}

QPixmap fromSvg(const QString& file, const QColor& tint, int size) {
    QSvgRenderer renderer(file);
    // An invalid SVG yields a null pixmap, which pixmap() treats as a miss.
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // SourceIn keeps the rendered alpha and replaces the colour, so the theme's own colours become
    // the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

QColor defaultTint() {
    // Without a GUI application there is no palette to read, so black is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::WindowText);
    return Qt::black;
}

} // namespace

QString SymbolIcon::themeFile(const QString& symbolName) {
    const QString relative = themeFiles().value(symbolName);
    if (relative.isEmpty())
        return {};
    const QString file = themeRoot() + relative;
    // A mapped name whose file is not on disk resolves to empty, just as an unmapped name does.
    return QFile::exists(file) ? file : QString();
}

QPixmap SymbolIcon::pixmap(const QString& symbolName, const QColor& tint, int size) {
    // An invalid tint, such as a default-constructed QColor, means the palette's window text
    // colour is used.
    const QColor color = tint.isValid() ? tint : defaultTint();
    const QString file = themeFile(symbolName);
    if (!file.isEmpty()) {
        QPixmap fromTheme = fromSvg(file, color, size);
        if (!fromTheme.isNull())
            return fromTheme;
    }
    // Reached when the name has no theme file or its SVG failed to render.
    if (!drawnNames().contains(symbolName)) {
        // A missing drawing shows as a generic glyph; say which name lacks one, once.
        static QStringList reported;
        if (!reported.contains(symbolName)) {
            reported.append(symbolName);
            qWarning("No drawing for symbol \"%s\"", qPrintable(symbolName));
        }
        // The fallback still gives a visible icon at the requested size and tint.
        return drawn(QStringLiteral("checklist.checked"), color, size);
    }
    return drawn(symbolName, color, size);
}

QIcon SymbolIcon::icon(const QString& symbolName, const QColor& tint, int size) {
    QIcon result;
    // 1x and 2x pixmaps let QIcon pick the sharper one on high-density screens; a size of 16 adds
    // 16 and 32 pixel versions.
    for (int scale : {1, 2})
        result.addPixmap(pixmap(symbolName, tint, size * scale));
    return result;
}

bool SymbolIcon::resolves(const QString& symbolName) {
    // Unlike pixmap(), this is true only when a real drawing exists, not for the fallback.
    return !themeFile(symbolName).isEmpty() || drawnNames().contains(symbolName);
}

QStringList SymbolIcon::knownNames() {
    // The two lists are joined without removing duplicates, then sorted.
    QStringList names = QStringList(themeFiles().keyBegin(), themeFiles().keyEnd()) + drawnNames();
    names.sort();
    return names;
}
