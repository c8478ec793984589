/*
 * Keeps a table from widget class name to accessibility role, and on the first publish installs a
 * factory that wraps widgets of a listed class in a QAccessibleWidget with that role.
 */
#include "AccessibleRole.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {

// Read and written on the main thread only, where widgets and their interfaces live.
QHash<QString, QAccessible::Role>& roles() {
    static QHash<QString, QAccessible::Role> table;
    return table;
}

QAccessibleInterface* interfaceWithRole(const QString& className, QObject* object) {
    const auto role = roles().constFind(className);
    // Returning null for an unlisted class or a non-widget lets Qt build its usual interface.
    if (role == roles().cend() || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), *role);
}

} // namespace

void AccessibleRole::publish(const char* className, QAccessible::Role role) {
    // Checked before the insert, so the factory is installed once; publishing a class again
    // replaces its role.
    if (roles().isEmpty())
        QAccessible::installFactory(interfaceWithRole);
    roles().insert(QString::fromLatin1(className), role);
}
