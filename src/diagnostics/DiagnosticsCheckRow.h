#pragma once

#include "DiagnosticsModels.h"
#include "RoundedPanel.h"

#include <QList>
#include <QPointer>
#include <functional>

class DiagnosticsStatusBadge;
class DisclosureGroup;
class KitButton;
class KitLabel;
class QVBoxLayout;
class SymbolView;

// One check of the diagnostics sheet: icon, title, result and status badge; a check that needs
// attention opens to an explanation with its recovery buttons. The row only calls the sheet's
// callbacks.
class DiagnosticsCheckRow : public RoundedPanel {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> runAgain;
        std::function<void()> openTechnicalDetails;
        std::function<void()> openAddProjectLibrary;
        std::function<void()> runLibraryScanAgain;
        std::function<void()> chooseBackupDestination;
        std::function<void()> openSystemSettings;
        std::function<void()> openSettings;
    };

    DiagnosticsCheckRow(const DiagnosticsCheckItem& check, Actions actions, QWidget* parent = nullptr);

    void setCheck(const DiagnosticsCheckItem& check);
    const DiagnosticsCheckItem& check() const { return m_check; }
    // Runs the callback of a recovery action.
    void perform(DiagnosticsRecoveryAction action);

    bool hasDisclosure() const;
    bool isExpanded() const { return m_isExpanded; }
    // The user's: opens or closes the explanation of a check that needs attention.
    void setExpanded(bool expanded);
    QList<KitButton*> recoveryButtons() const;

    static SchemeColor panelColor();
    static SchemeColor borderColor();
    static SchemeColor primaryTextColor();
    static SchemeColor secondaryTextColor();

private:
    QWidget* makeHeader();
    QWidget* makeRecoveryContent() const;
    void showHeader();
    void updateAccessibleText();

    DiagnosticsCheckItem m_check;
    Actions m_actions;
    bool m_isExpanded = false;
    bool m_headerPlaced = false;
    QVBoxLayout* m_layout;
    QWidget* m_header = nullptr;
    SymbolView* m_icon = nullptr;
    KitLabel* m_title = nullptr;
    KitLabel* m_detail = nullptr;
    DiagnosticsStatusBadge* m_badge = nullptr;
    QPointer<DisclosureGroup> m_group;
};
