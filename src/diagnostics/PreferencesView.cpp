#include "PreferencesView.h"

#include "AccessibleRole.h"
#include "DiagnosticsPreferencesView.h"
#include "PythonService.h"
#include "SymbolIcon.h"
#include "SystemColors.h"

#include <QTabWidget>
#include <QVBoxLayout>

PreferencesView::PreferencesView(QWidget* parent) : PreferencesView(&PythonService::shared(), parent) {}

PreferencesView::PreferencesView(PythonService* pythonService, QWidget* parent)
    : QWidget(parent), m_tabs(new QTabWidget), m_diagnostics(new DiagnosticsPreferencesView(pythonService)) {
    setObjectName(QStringLiteral("preferencesView"));
    m_tabs->setObjectName(QStringLiteral("preferencesTabs"));
    // Focus passes through to the tab bar; a screen reader names the pane it reaches.
    // A named group around the tabs rather than an anonymous filler.
    AccessibleRole::publish("QTabWidget", QAccessible::Grouping);
    m_tabs->setAccessibleName(tr("Settings"));
    m_tabs->addTab(m_diagnostics,
                   SymbolIcon::icon(QStringLiteral("stethoscope"), SystemColors::label().resolved()),
                   tr("Diagnostics"));
    m_tabs->setFixedSize(520, 320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
