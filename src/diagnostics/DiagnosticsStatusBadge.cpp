#include "DiagnosticsStatusBadge.h"

#include "Fonts.h"

SchemeColor DiagnosticsToneColors::label(DiagnosticsTone tone) {
    return {tone.labelColor(true), tone.labelColor(false)};
}

SchemeColor DiagnosticsToneColors::background(DiagnosticsTone tone) {
    return {tone.backgroundColor(true), tone.backgroundColor(false)};
}

SchemeColor DiagnosticsToneColors::border(DiagnosticsTone tone) {
    return {tone.borderColor(true), tone.borderColor(false)};
}

DiagnosticsStatusBadge::DiagnosticsStatusBadge(const QString& title, DiagnosticsTone tone, QWidget* parent)
    : KitBadge(title, lookFor(tone), parent), m_tone(tone) {}

void DiagnosticsStatusBadge::setStatus(const QString& title, DiagnosticsTone tone) {
    m_tone = tone;
    setLook(lookFor(tone));
    setText(title);
}

KitBadge::Look DiagnosticsStatusBadge::lookFor(DiagnosticsTone tone) {
    Look look;
    look.font = Fonts::system(11, QFont::Bold);
    look.textColor = DiagnosticsToneColors::label(tone);
    look.fillColor = DiagnosticsToneColors::background(tone);
    look.borderColor = DiagnosticsToneColors::border(tone);
    look.horizontalPadding = 10;
    look.verticalPadding = 6;
    look.cornerRadius = 8;
    return look;
}
