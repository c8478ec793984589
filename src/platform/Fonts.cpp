#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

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

} // namespace

QFont Fonts::system(qreal points, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    if (usesPreferredFamily())
        font.setFamilies({preferredFamily()});
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

QFont Fonts::monospaced(qreal points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

QString Fonts::textFamily() {
    return usesPreferredFamily() ? preferredFamily() : QGuiApplication::font().family();
}

void Fonts::setPreferredFamilyEnabled(bool enabled) {
    preferredFamilyEnabled = enabled;
}
