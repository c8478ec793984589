#pragma once

#include "DiagnosticsModels.h"
#include "KitBadge.h"
#include "SchemeColor.h"

// A diagnostics tone's colours for both schemes.
namespace DiagnosticsToneColors {
SchemeColor label(DiagnosticsTone tone);
SchemeColor background(DiagnosticsTone tone);
SchemeColor border(DiagnosticsTone tone);
} // namespace DiagnosticsToneColors

// The rounded status label of a check row, coloured by its tone.
class DiagnosticsStatusBadge : public KitBadge {
    Q_OBJECT

public:
    DiagnosticsStatusBadge(const QString& title, DiagnosticsTone tone, QWidget* parent = nullptr);
    void setStatus(const QString& title, DiagnosticsTone tone);
    DiagnosticsTone tone() const { return m_tone; }

private:
    static Look lookFor(DiagnosticsTone tone);
    DiagnosticsTone m_tone;
};
