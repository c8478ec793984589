#pragma once

#include <QColor>
#include <QWidget>

// A decorative sidebar entry of the welcome screen: symbol and title, the selected one on a
// faint fill with an accent bar just outside its leading edge. It takes no clicks.
class SetupSidebarItem : public QWidget {
    Q_OBJECT
public:
    SetupSidebarItem(const QString& title, const QString& systemImage, bool isSelected, QColor accent,
                     QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    // The widget starts this far left of the entry itself; the sidebar lays it out without
    // its own leading padding.
    static constexpr int barInset = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_isSelected;
    QColor m_accent;
};
