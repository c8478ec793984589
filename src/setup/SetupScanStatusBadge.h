#pragma once

#include "SetupCheck.h"

#include <QWidget>

// The status capsule of a scan row: the status label on a faint fill of its colour.
class SetupScanStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit SetupScanStatusBadge(SetupCheck::Status status, QWidget* parent = nullptr);

    void setStatus(SetupCheck::Status status);
    SetupCheck::Status status() const { return m_status; }
    QString text() const { return SetupCheck::label(m_status); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupCheck::Status m_status;
};
