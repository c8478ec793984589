#pragma once

#include "SymbolIcon.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

// A window's widgets as a screen reader meets them: the accessible tree Qt publishes, walked
// in-process through the same interfaces the accessibility bus serves.
namespace AccessibleTree {

// Calls `visit` for every shown node below (and with) `root`'s interface.
inline void forEachShown(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit,
                         int depth = 0) {
    if (!node || !node->isValid() || node->state().invisible || depth > 60)
        return;
    visit(node);
    for (int index = 0; index < node->childCount(); ++index)
        forEachShown(node->child(index), visit, depth + 1);
}

inline void forEachShown(QWidget* root, const std::function<void(QAccessibleInterface*)>& visit) {
    forEachShown(QAccessible::queryAccessibleInterface(root), visit);
}

// The first shown node with this name (and role, unless NoRole), or nullptr.
inline QAccessibleInterface* find(QWidget* root, const QString& name, QAccessible::Role role = QAccessible::NoRole) {
    QAccessibleInterface* found = nullptr;
    forEachShown(root, [&](QAccessibleInterface* node) {
        if (!found && node->text(QAccessible::Name) == name && (role == QAccessible::NoRole || node->role() == role))
            found = node;
    });
    return found;
}

inline int count(QWidget* root, const QString& name) {
    int found = 0;
    forEachShown(root, [&](QAccessibleInterface* node) { found += node->text(QAccessible::Name) == name; });
    return found;
}

// What a screen reader would stumble over, one line per node.
struct Findings {
    // Tab reaches them, but they say nothing.
    QStringList unnamedFocusable;
    // Painted texts not published as labels, by class ("SetupText: Welcome").
    QStringList textsWithoutLabelRole;
    // A symbol's internal name ("stethoscope") read out as a name or description.
    QStringList symbolNamesAsText;

    QStringList textsOf(const char* className) const {
        return textsWithoutLabelRole.filter(QLatin1String(className) + QLatin1String(": "));
    }
};

inline QString describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    return QStringLiteral("%1 role %2 \"%3\"")
        .arg(object ? (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                      : object->objectName())
                    : QStringLiteral("?"))
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name));
}

inline Findings audit(QWidget* root) {
    Findings findings;
    const QStringList symbols = SymbolIcon::knownNames();
    forEachShown(root, [&](QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name);
        if (node->state().focusable && name.trimmed().isEmpty())
            findings.unnamedFocusable.append(describe(node));
        if (symbols.contains(name) || symbols.contains(node->text(QAccessible::Description)))
            findings.symbolNamesAsText.append(describe(node));
        QObject* object = node->object();
        for (const char* textClass : {"KitLabel", "SetupText"})
            if (object && object->inherits(textClass) && node->role() != QAccessible::StaticText)
                findings.textsWithoutLabelRole.append(QLatin1String(textClass) + QLatin1String(": ") + name);
    });
    return findings;
}

// Fails the running test where a screen reader would stumble on `screen`.
inline void verifyReadable(QWidget* screen) {
    const Findings findings = audit(screen);
    QVERIFY2(findings.unnamedFocusable.isEmpty(), qPrintable(findings.unnamedFocusable.join('\n')));
    QVERIFY2(findings.symbolNamesAsText.isEmpty(), qPrintable(findings.symbolNamesAsText.join('\n')));
    QVERIFY2(findings.textsOf("SetupText").isEmpty(), qPrintable(findings.textsOf("SetupText").join('\n')));
    QVERIFY2(findings.textsOf("KitLabel").isEmpty(), qPrintable(findings.textsOf("KitLabel").mid(0, 3).join('\n')));
}

// Sets a text field's whole text the way assistive technology does.
inline bool replaceText(QAccessibleInterface* node, const QString& text) {
    QAccessibleEditableTextInterface* editable = node ? node->editableTextInterface() : nullptr;
    QAccessibleTextInterface* current = node ? node->textInterface() : nullptr;
    if (!editable || !current)
        return false;
    editable->replaceText(0, current->characterCount(), text);
    return true;
}

// Performs a node's first action ("press" or "toggle") the way assistive technology does.
inline bool doDefaultAction(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    if (!actions || actions->actionNames().isEmpty())
        return false;
    actions->doAction(actions->actionNames().first());
    return true;
}

} // namespace AccessibleTree
