/*
 * Turns a diagnostics tone into a badge look. Each `SchemeColor` pairs the tone's colour from
 * `labelColor`, `backgroundColor` or `borderColor` called with true and with false. The badge
 * keeps its tone so that `setStatus` can change its colours and its text together and `tone()` can
 * report the current one.
 */
#include "DiagnosticsStatusBadge.h"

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

// The tone is stored before the look changes, so `tone()` already matches the new colours when the
// text is set.
void DiagnosticsStatusBadge::setStatus(const QString& title, DiagnosticsTone tone) {
    m_tone = tone;
    setLook(lookFor(tone));
    setText(title);
}

KitBadge::Look DiagnosticsStatusBadge::lookFor(DiagnosticsTone tone) {
    return statusLook(DiagnosticsToneColors::label(tone), DiagnosticsToneColors::background(tone),
                      DiagnosticsToneColors::border(tone));
}
