/*
 * Builds the blue-tinted secondary button look from the info tone's label colour and makes buttons
 * in that look. `makeButton` calls `look()` again for each button, so every button gets its own
 * copy of the look.
 */
#include "DiagnosticsSecondaryButtonStyle.h"

#include "Contrast.h"
#include "DiagnosticsModels.h"
#include "Fonts.h"

ButtonLook DiagnosticsSecondaryButtonStyle::look() {
    const QColor blue = DiagnosticsTone(DiagnosticsTone::info).labelColor();
    ButtonLook look;
    look.font = Fonts::system(12, QFont::Bold);
    // The text colour is picked by `Contrast` to stay readable against the blue at 0.20 opacity,
    // the same tint as the pressed fill.
    look.textColor = Contrast::readableOn(blue, SchemeColor(blue).withOpacity(0.20));
    look.fillColor = blue;
    look.fillOpacity = 0.12;
    look.pressedFillOpacity = 0.20;
    QColor border = blue;
    border.setAlphaF(0.28f);
    look.borderColor = SchemeColor(border);
    look.borderWidth = 1;
    look.horizontalPadding = 12;
    look.verticalPadding = 8;
    look.cornerRadius = 8;
    return look;
}

KitButton* DiagnosticsSecondaryButtonStyle::makeButton(const QString& title, const QString& symbolName,
                                                       const QString& objectName, QWidget* parent) {
    auto* button = new KitButton(title, look(), parent);
    button->setObjectName(objectName);
    // As a `QPushButton`, it would otherwise become the dialog's default button when it takes
    // focus.
    button->setAutoDefault(false);
    if (!symbolName.isEmpty())
        button->setSymbolName(symbolName);
    return button;
}
