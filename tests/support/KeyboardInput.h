#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Key events as the keyboard sends them: to a window, which hands them to its focus widget
// after trying its shortcuts.
namespace KeyboardInput {

// Makes `window` the one that takes keys. Xvfb has no window manager, and tests running side
// by side share its display, so activation is set here rather than awaited.
inline bool activate(QWidget* window) {
    if (!window || !QTest::qWaitForWindowExposed(window))
        return false;
    QApplication::setActiveWindow(window);
    return QApplication::activeWindow() == window;
}

// Replaces the focused field's text, key by key.
inline void replaceFocusedText(QWindow* window, const QString& text) {
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

} // namespace KeyboardInput
