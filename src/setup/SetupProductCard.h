#pragma once

#include "SetupPalette.h"

#include <QWidget>

#include <functional>

// The product card at the foot of the wizard sidebars: name, the fixed "v1.0.0" and a status
// line with a coloured dot ("Ready" on green, or "Needs Attention" on red for a failed scan).
class SetupProductCard : public QWidget {
    Q_OBJECT
public:
    SetupProductCard(SetupPalette::Screen screen, QWidget* parent = nullptr);

    // The scan screen's card turns red for a failed scan.
    void setNeedsAttention(bool on);
    QString statusText() const;

    QSize sizeHint() const override { return {167, 14 + 15 + 7 + 13 + 7 + 15 + 14}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupPalette::Screen m_screen;
    bool m_needsAttention = false;
};
