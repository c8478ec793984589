#pragma once

#include "SetupPalette.h"

#include <QWidget>

#include <functional>

class SetupText;

// The product card at the foot of the wizard sidebars: name, the fixed "v1.0.0" and a status
// line with a coloured dot ("Ready" on green, or "Needs Attention" on red for a failed scan).
class SetupProductCard : public QWidget {
    Q_OBJECT
public:
    SetupProductCard(SetupPalette::Screen screen, QWidget* parent = nullptr);

    // The scan screen's card turns red for a failed scan.
    void setNeedsAttention(bool on);
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int dotSize = 9;

    SetupPalette::Screen m_screen;
    SetupText* m_status = nullptr;
    bool m_needsAttention = false;
};
