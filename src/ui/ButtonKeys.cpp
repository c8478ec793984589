/*
 * Turns Return and Enter into a click of the focused button, claiming both the shortcut override
 * and the key press.
 */
#include "ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

bool isReturn(const QKeyEvent* key) {
    // Keypad Enter carries KeypadModifier; masking it out lets that key count, while any other
    // modifier still rules the key out.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

} // namespace

bool ButtonKeys::handle(QAbstractButton* button, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isReturn(key))
        return false;
    event->accept();
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && button->isEnabled())
        button->click();
    return true;
}
