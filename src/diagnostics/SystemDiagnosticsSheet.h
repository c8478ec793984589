#pragma once

#include "DiagnosticsCheckRow.h"
#include "DiagnosticsEngineHost.h"
#include "SchemeColor.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <memory>

class DiagnosticsStore;
class KitButton;
class KitLabel;
class PythonService;
class QPlainTextEdit;
class QScrollArea;
class RoundedPanel;
class SymbolView;

// The "System Diagnostics" sheet: nine check rows, a verdict, an optional technical details
// panel and a footer. It owns a fresh store, starts one run the first time it is shown and
// carries out the rows' recovery actions. Deletes itself when closed; a run still in progress
// then finishes in the background before its store goes.
class SystemDiagnosticsSheet : public QDialog {
    Q_OBJECT

public:
    explicit SystemDiagnosticsSheet(PythonService* pythonService, QWidget* parent = nullptr);
    SystemDiagnosticsSheet(std::shared_ptr<DiagnosticsEngineHost> engine, QWidget* parent = nullptr);
    ~SystemDiagnosticsSheet() override;

    DiagnosticsStore* store() const { return m_store; }
    bool didStart() const { return m_didStart; }
    bool isShowingTechnicalDetails() const { return m_isShowingTechnicalDetails; }
    void setShowingTechnicalDetails(bool showing);
    DiagnosticsCheckRow* row(DiagnosticsCheckID id) const { return m_rows.value(id.rawValue()); }

    // Operations of the rows and the footer.
    void runAgain();
    void openAddProjectLibrary(bool scanImmediately = false);
    void runLibraryScanAgain() { openAddProjectLibrary(true); }
    void chooseBackupDestination();
    void openSystemSettings();
    void openSettings();

    // Tests: the engine host of later runs, and the wait before the add-library notification.
    void setEngineHost(std::shared_ptr<DiagnosticsEngineHost> engine) { m_engine = std::move(engine); }
    void setNotificationDelay(int milliseconds) { m_notificationDelay = milliseconds; }

    static SchemeColor backgroundColor();
    static SchemeColor panelColor();
    static SchemeColor borderColor();
    static SchemeColor primaryTextColor();
    static SchemeColor secondaryTextColor();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* makeHeader();
    QWidget* makeCheckList();
    QWidget* makeSummaryBanner();
    QWidget* makeTechnicalPanel();
    QWidget* makeFooter();
    DiagnosticsCheckRow::Actions rowActions();
    void startRun();
    void updateChecks();
    void updateHeadline();
    void updateFooter();
    void fitHeight();

    DiagnosticsStore* m_store;
    std::shared_ptr<DiagnosticsEngineHost> m_engine;
    bool m_didStart = false;
    bool m_isShowingTechnicalDetails = false;
    int m_notificationDelay = 200;

    KitLabel* m_subtitle = nullptr;
    QHash<QString, DiagnosticsCheckRow*> m_rows;
    QScrollArea* m_checkList = nullptr;
    RoundedPanel* m_banner = nullptr;
    SymbolView* m_bannerSymbol = nullptr;
    KitLabel* m_bannerText = nullptr;
    QWidget* m_technicalPanel = nullptr;
    QPlainTextEdit* m_technicalText = nullptr;
    KitButton* m_runAgainButton = nullptr;
    KitButton* m_copyButton = nullptr;
};
