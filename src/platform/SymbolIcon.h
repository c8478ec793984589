#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// The symbol names the views use ("folder.fill", "stethoscope", ...) as tinted icons. Icons
// come from the installed Adwaita symbolic set by file path, never from the desktop's current
// theme; names with no fitting file are drawn here.
class SymbolIcon {
public:
    static QIcon icon(const QString& symbolName, const QColor& tint = QColor(), int size = 32);
    static QPixmap pixmap(const QString& symbolName, const QColor& tint, int size);
    // Every symbol name the application uses.
    static QStringList knownNames();
    // True when the name has an icon of its own (an installed file or a drawing), false when
    // it would fall back to the generic glyph.
    static bool resolves(const QString& symbolName);
    // The Adwaita file behind a name, or empty when the name is drawn.
    static QString themeFile(const QString& symbolName);
};
