#pragma once

#include <QWidget>

#include <functional>

class KitButton;
class NativeAddProjectLibrarySheetModel;
class QVBoxLayout;

// The content of the add sheet's "Found Project Libraries" section: the scan button and, under
// it, the scan's progress, its failure box, the nothing-found texts or one row per library.
// Redrawn from the model whenever its discovery state changes.
class NativeAddLibraryDiscoverySection : public QWidget {
    Q_OBJECT

public:
    NativeAddLibraryDiscoverySection(NativeAddProjectLibrarySheetModel* model,
                                     std::function<void()> openLegacyDashboard, QWidget* parent = nullptr);

    KitButton* scanButton() const { return m_scanButton; }
    // What is shown under the header row: "running", "failed", "empty", "rows" or "none".
    QString stateName() const { return m_stateName; }

    // Rebuilds what is shown under the header row.
    void refresh();

private:
    QWidget* runningContent();
    QWidget* failureContent();
    QWidget* emptyContent();
    QWidget* rowsContent();
    QWidget* technicalDetails();
    void refreshScanButton();

    NativeAddProjectLibrarySheetModel* m_model;
    std::function<void()> m_openLegacyDashboard;
    KitButton* m_scanButton;
    QVBoxLayout* m_layout;
    QWidget* m_state = nullptr;
    QString m_stateName;
};
