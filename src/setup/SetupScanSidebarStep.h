#pragma once

#include <QColor>
#include <QWidget>

// One numbered step of the scan and ready sidebars: a number circle (a check mark once
// complete), the title, and for the active step a faint fill with an accent bar.
class SetupScanSidebarStep : public QWidget {
    Q_OBJECT
public:
    enum class State { complete, active, upcoming };

    SetupScanSidebarStep(int number, const QString& title, State state, QColor accent,
                         QWidget* parent = nullptr);

    State state() const { return m_state; }
    // As for the sidebar entries, the widget reaches this far left of the step itself.
    static constexpr int barInset = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
    QString m_title;
    State m_state;
    QColor m_accent;
};
