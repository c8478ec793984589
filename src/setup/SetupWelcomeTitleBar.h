#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// The wizard's window-wide title bar: three drawn window marks at the leading edge and the
// title centred, 38 high on a faint black veil.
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
