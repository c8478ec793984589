#pragma once

#include <QPointer>
#include <QWidget>

class PythonService;
class SystemDiagnosticsSheet;

// The Settings window's Diagnostics tab: a short explanation and a button that opens the
// diagnostics sheet on top of the Settings window.
class DiagnosticsPreferencesView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isDiagnosticsPresented READ isDiagnosticsPresented NOTIFY diagnosticsPresentedChanged)

public:
    explicit DiagnosticsPreferencesView(PythonService* pythonService, QWidget* parent = nullptr);

    bool isDiagnosticsPresented() const { return !m_sheet.isNull(); }
    SystemDiagnosticsSheet* presentedSheet() const;
    // Opens a new sheet with a new store; does nothing while one is open.
    void presentDiagnostics();

signals:
    void diagnosticsPresentedChanged(bool presented);
    // Emitted with a new sheet before it is shown (tests set up its store here).
    void sheetCreated(SystemDiagnosticsSheet* sheet);

private:
    PythonService* m_pythonService;
    QPointer<SystemDiagnosticsSheet> m_sheet;
};
