#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// The wizard's window-wide title bar: the title centred, 38 high on a faint black veil. The
// window controls are the desktop's own, in the real frame.
class SetupWelcomeTitleBar : public QWidget {
    Q_OBJECT
public:
    SetupWelcomeTitleBar(const QString& title, std::function<QColor()> textColor, QWidget* parent = nullptr);

    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::function<QColor()> m_textColor;
};
