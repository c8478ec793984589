#pragma once

#include "MainWebViewLoader.h"

#include <QDialog>

class EngineContainerView;
class PythonService;
class QLabel;

// The Legacy Dashboard sheet: a header with Close over the engine's content. Showing it makes
// sure the engine runs; closing it leaves the engine running.
class LegacyDashboardSheet : public QDialog {
    Q_OBJECT
public:
    LegacyDashboardSheet(PythonService& pythonService,
                         WebViewFactory makeWebView = MainWebViewLoader::factory(),
                         QWidget* parent = nullptr);

    EngineContainerView* container() const { return m_container; }
    // Engine waits of this sheet (tests shorten it).
    void setEngineTimeoutSeconds(double seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColors();

    PythonService& m_pythonService;
    EngineContainerView* m_container;
    QLabel* m_title;
    QLabel* m_subtitle;
    double m_engineTimeoutSeconds = 15.0;
    bool m_applyingColors = false;
};
