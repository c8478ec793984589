#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include <optional>

namespace {

bool preferredFamilyEnabled = true;
// Looked up once: the font database does not change while the application runs.
std::optional<bool> preferredFamilyInstalled;

bool usesPreferredFamily() {
    if (!preferredFamilyEnabled)
        return false;
    if (!preferredFamilyInstalled)
        preferredFamilyInstalled = QFontDatabase::hasFamily(Fonts::preferredFamily());
    return *preferredFamilyInstalled;
}

// View points to typographic points at the standard resolution; the font's own resolution then
// turns them into pixels.
qreal typographicPoints(qreal viewPoints) {
    return viewPoints * 72.0 / 96.0;
}

QFont sized(QFont font, qreal points, QFont::Weight weight) {
    font.setPointSizeF(typographicPoints(points));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont Fonts::system(qreal points, QFont::Weight weight) {
    // The platform's own UI font, not the application's: that may already be one of these.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({textFamily()});
    return sized(font, points, weight);
}

QFont Fonts::monospaced(qreal points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    return sized(font, points, weight);
}

void Fonts::applyToApplication() {
    QApplication::setFont(system(controlPoints));
}

QString Fonts::textFamily() {
    return usesPreferredFamily() ? preferredFamily() : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void Fonts::setPreferredFamilyEnabled(bool enabled) {
    preferredFamilyEnabled = enabled;
}
