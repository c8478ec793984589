#pragma once

#include <QWidget>

class DiagnosticsPreferencesView;
class PythonService;
class QTabWidget;

// The Settings window's content: a tab view of 520 by 320 points whose only tab is Diagnostics.
class PreferencesView : public QWidget {
    Q_OBJECT

public:
    // With the application's shared engine host.
    explicit PreferencesView(QWidget* parent = nullptr);
    explicit PreferencesView(PythonService* pythonService, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    DiagnosticsPreferencesView* diagnosticsView() const { return m_diagnostics; }

private:
    QTabWidget* m_tabs;
    DiagnosticsPreferencesView* m_diagnostics;
};
