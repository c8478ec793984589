#pragma once

#include "KitTone.h"
#include "RoundedPanel.h"

class KitLabel;
class SymbolView;

// A dashboard summary tile: an icon tile in the tone's colours beside a title, a large value
// (shrinking to fit, then cut) and a detail of at most two lines. Fills the width of its cell;
// its panel and text colours follow the scheme.
class NativeDashboardSummaryCard : public RoundedPanel {
    Q_OBJECT

public:
    NativeDashboardSummaryCard(const QString& title, const QString& value, const QString& detail,
                               KitTone tone, const QString& systemImage, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setValue(const QString& value);
    void setDetail(const QString& detail);
    void setTone(KitTone tone);
    void setSystemImage(const QString& name);
    KitTone tone() const { return m_tone; }

    KitLabel* titleLabel() const { return m_title; }
    KitLabel* valueLabel() const { return m_value; }
    KitLabel* detailLabel() const { return m_detail; }
    SymbolView* iconView() const { return m_icon; }

    // The card's colours; the library card and sheets of the dashboard share them.
    static SchemeColor panelColor();
    static SchemeColor borderColor();
    static SchemeColor primaryTextColor();
    static SchemeColor secondaryTextColor();

private:
    void updateAccessibleText();

    KitTone m_tone;
    SymbolView* m_icon;
    KitLabel* m_title;
    KitLabel* m_value;
    KitLabel* m_detail;
};
