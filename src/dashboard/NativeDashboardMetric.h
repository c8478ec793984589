#pragma once

#include <QWidget>

class KitLabel;

// One fact of a library card: a small title above a value cut in the middle when too long.
class NativeDashboardMetric : public QWidget {
    Q_OBJECT

public:
    NativeDashboardMetric(const QString& title, const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString title() const;
    QString value() const;

private:
    KitLabel* m_title;
    KitLabel* m_value;
};
