/*
 * A titled value cell for a library card: two labels stacked 5 px apart, with the title as the
 * accessible name and the value as the accessible description. setValue keeps the value label and
 * the description in step, and both getters read the labels back.
 */
#include "NativeDashboardMetric.h"

#include "AccessibleRole.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"

#include <QVBoxLayout>

NativeDashboardMetric::NativeDashboardMetric(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("NativeDashboardMetric", QAccessible::Grouping);
    setObjectName(QStringLiteral("metric"));
    m_title = NativeDashboardParts::label(title, Fonts::system(11, QFont::Bold),
                                          NativeDashboardPalette::metricSecondaryTextColor(),
                                          QStringLiteral("metricTitle"));
    m_value = NativeDashboardParts::label(value, Fonts::system(12, QFont::DemiBold),
                                          NativeDashboardPalette::primaryTextColor(),
                                          QStringLiteral("metricValue"));
    // Eliding in the middle keeps both the start and the end of a long value visible.
    m_value->setElideMode(Qt::ElideMiddle);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    stack->addWidget(m_title);
    stack->addWidget(m_value);
    // The cell expands horizontally, so the metrics in a row share its width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title);
    setAccessibleDescription(value);
}

// setText skips an unchanged value, and the description is compared too, so the repeated reloads
// with the same value change nothing at all.
void NativeDashboardMetric::setValue(const QString& value) {
    NativeDashboardParts::setText(m_value, value);
    if (accessibleDescription() != value)
        setAccessibleDescription(value);
}

QString NativeDashboardMetric::title() const {
    return m_title->text();
}

QString NativeDashboardMetric::value() const {
    return m_value->text();
}
