#pragma once

#include "SetupSurface.h"

#include <QDateTime>
#include <QPointer>
#include <QTime>

#include <functional>

class SetupButton;
class SetupState;
class SetupText;

// The wizard's last screen: the success mark, three summary cards (library count, the fixed
// schedule, backup location), "Review Settings", and "Start Protecting My Projects" (also the
// Return key), which hands over to the dashboard exactly once.
class SetupReadyView : public SetupBackground {
    Q_OBJECT
public:
    // `buttonActivated` runs on every activation of the primary button (the transition debug
    // log); `openDashboard` only on the first.
    SetupReadyView(SetupState* state, std::function<void()> openDashboard,
                   std::function<void()> buttonActivated = {}, QWidget* parent = nullptr);

    bool isOpeningDashboard() const { return m_isOpeningDashboard; }

    // The first automatic backup runs at 02:00 local time: today before then, tomorrow after.
    static inline const QTime firstBackupTime{2, 0};
    static bool firstBackupIsToday(const QDateTime& now);
    static QString startText(const QDateTime& now);
    static QString bannerText(const QDateTime& now);
    // Tests and screenshots pin the time of day; by default the current time is read.
    void setClock(std::function<QDateTime()> clock);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSidebar();
    QWidget* makeContent();
    QWidget* makeSummaryCard(const QString& title, SetupText* value, const QString& detail,
                             const QString& symbol, std::function<QColor()> tint, QWidget* parent);
    void activatePrimary();
    void refresh();

    QPointer<SetupState> m_state;
    std::function<void()> m_openDashboard;
    std::function<void()> m_buttonActivated;
    bool m_isOpeningDashboard = false;
    SetupButton* m_primaryButton = nullptr;
    SetupText* m_libraryCount = nullptr;
    SetupText* m_backupLocation = nullptr;
    SetupText* m_placeholder = nullptr;
    SetupText* m_startText = nullptr;
    SetupText* m_bannerText = nullptr;
    std::function<QDateTime()> m_clock;
};
