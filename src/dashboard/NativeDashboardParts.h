#pragma once

#include "KitButton.h"
#include "KitTone.h"
#include "SchemeColor.h"

#include <QFont>
#include <QString>
#include <QWidget>

class KitLabel;
class NativeDashboardStatusBadge;

// Small pieces that several dashboard views share.
namespace NativeDashboardParts {

// A plain-text label in a font and scheme colour; outside text is elided, never widening.
KitLabel* label(const QString& text, const QFont& font, const SchemeColor& color, const QString& objectName,
                QWidget* parent = nullptr);
// These set a value only when it changed, so that the reloads that repeat the same values (every
// second while a backup is followed) do no layout work.
void setText(KitLabel* label, const QString& text);
void setBadge(NativeDashboardStatusBadge* badge, const QString& text, KitTone tone);
void setButton(KitButton* button, const QString& text, const QString& symbol, bool enabled);
// The Open Legacy Dashboard label ("Open Legacy Dashboard" with the "macwindow" symbol) on a
// secondary-style button.
KitButton* openLegacyDashboardButton(bool compact, QWidget* parent = nullptr);
KitButton* button(const QString& text, const QString& symbol, const ButtonLook& look, const QString& toolTip,
                  const QString& objectName, QWidget* parent = nullptr);

} // namespace NativeDashboardParts

// A thin line at the dividers' colour: horizontal across the width, or vertical at a fixed height.
class NativeDashboardDivider : public QWidget {
    Q_OBJECT

public:
    explicit NativeDashboardDivider(Qt::Orientation orientation, int length = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    int m_length;
};
