#pragma once

#include "SetupCheck.h"

#include <QPointer>
#include <QWidget>

class SetupScanStatusBadge;
class SetupSymbolView;
class SetupText;
class QTimer;

// One check of the scan as a row: icon tile, title, detail (two lines at most), status badge
// and, while the check runs, a spinning activity indicator in a slot that keeps its size.
class SetupScanRow : public QWidget {
    Q_OBJECT
public:
    explicit SetupScanRow(const SetupCheck& check, QWidget* parent = nullptr);

    void setCheck(const SetupCheck& check);
    const SetupCheck& check() const { return m_check; }
    bool isIndicatorVisible() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor iconColor() const;
    QColor iconBackgroundColor() const;

    SetupCheck m_check;
    SetupSymbolView* m_icon;
    SetupText* m_title;
    SetupText* m_detail;
    SetupScanStatusBadge* m_badge;
    QWidget* m_indicatorSlot;
    QPointer<QWidget> m_indicator;
};
