#pragma once

#include "NativeDashboardController.h"
#include "NativeDashboardInfoSheetModel.h"
#include "NativeProjectLibrary.h"

#include "NativeDashboardInfoSheetView.h"

#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class KitButton;
class KitLabel;
class NativeDashboardEmptyState;
class NativeDashboardMessageView;
class NativeDashboardStatusBadge;
class NativeDashboardStore;
class NativeDashboardSummaryCard;
class NativeProjectLibraryCard;
class PythonService;
class QScrollArea;
class QVBoxLayout;

// The main screen once setup is complete: header with the engine badge, four summary cards, the
// action bar, the store's banner, one card per library and the footer. It shows the published
// state of the engine host and the store and starts the controller's actions. The library
// sheets come from factories that the application sets; without them Add Library and Edit do
// nothing.
class NativeDashboardView : public QWidget {
    Q_OBJECT

public:
    // The add-library sheet, made anew for each presentation; `autoStartDiscovery` asks it to
    // scan at once. The sheet saves through the store itself and closes itself.
    using AddLibrarySheetFactory = std::function<QDialog*(QWidget* parent, bool autoStartDiscovery)>;
    // The edit sheet for one library.
    using EditLibrarySheetFactory =
        std::function<QDialog*(QWidget* parent, const NativeProjectLibrary& library)>;

    // The engine host and the store belong to the caller and outlive the view.
    NativeDashboardView(PythonService* pythonService, NativeDashboardStore* dashboardStore,
                        bool isDeveloperModeEnabled, std::function<void()> openLegacyDashboard,
                        QWidget* parent = nullptr);
    ~NativeDashboardView() override;

    void setAddLibrarySheetFactory(AddLibrarySheetFactory factory) { m_addSheetFactory = std::move(factory); }
    void setEditLibrarySheetFactory(EditLibrarySheetFactory factory) {
        m_editSheetFactory = std::move(factory);
    }
    void setDeveloperModeEnabled(bool enabled);
    bool isDeveloperModeEnabled() const { return m_isDeveloperModeEnabled; }

    NativeDashboardController* controller() const { return m_controller; }
    // The card of the library with this index, or null.
    NativeProjectLibraryCard* card(qint64 index) const { return m_cards.value(index); }
    QList<NativeProjectLibraryCard*> cards() const { return m_cards.values(); }
    QList<NativeDashboardSummaryCard*> summaryCards() const { return m_summaryCards; }
    NativeDashboardStatusBadge* engineBadge() const { return m_engineBadge; }
    NativeDashboardMessageView* messageView() const { return m_messageView; }
    NativeDashboardEmptyState* emptyState() const { return m_emptyState; }
    KitButton* fullBackupButton() const { return m_fullBackup; }
    QDialog* presentedAddSheet() const { return m_addSheet; }
    QDialog* presentedEditSheet() const { return m_editSheet; }
    NativeDashboardInfoSheetView* presentedInfoSheet() const { return m_infoSheet; }
    QMessageBox* fullBackupConfirmation() const { return m_fullBackupConfirmation; }

    // The presentations of the action bar, also for tests and screenshots.
    void presentInfoSheet(const NativeDashboardInfoSheetModel& model);
    void presentFullBackupConfirmation();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSummary();
    QWidget* makeActionBar();
    QWidget* makeLibrarySection();
    QWidget* makeFooter();
    void updateEngineState();
    void updateSummary();
    void updateFullBackupButton();
    void updateMessage();
    void updateLibraries();
    void presentAddSheet(bool autoStartDiscovery);
    void presentEditSheet(const NativeProjectLibrary& library);
    void presentSheet(QDialog* sheet);
    NativeProjectLibraryCard* makeCard(const NativeProjectLibrary& library, bool running);

    QPointer<PythonService> m_pythonService;
    QPointer<NativeDashboardStore> m_store;
    bool m_isDeveloperModeEnabled;
    std::function<void()> m_openLegacyDashboard;
    NativeDashboardController* m_controller;
    AddLibrarySheetFactory m_addSheetFactory;
    EditLibrarySheetFactory m_editSheetFactory;
    bool m_hasPrepared = false;

    QScrollArea* m_scrollArea = nullptr;
    NativeDashboardStatusBadge* m_engineBadge = nullptr;
    QList<NativeDashboardSummaryCard*> m_summaryCards;
    KitButton* m_fullBackup = nullptr;
    NativeDashboardMessageView* m_messageView = nullptr;
    std::optional<QUuid> m_shownMessageID;
    NativeDashboardEmptyState* m_emptyState = nullptr;
    QWidget* m_cardList = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    QMap<qint64, NativeProjectLibraryCard*> m_cards;
    QList<QWidget*> m_developerButtons;
    QPointer<QDialog> m_addSheet;
    QPointer<QDialog> m_editSheet;
    QPointer<NativeDashboardInfoSheetView> m_infoSheet;
    QPointer<QMessageBox> m_fullBackupConfirmation;
};
