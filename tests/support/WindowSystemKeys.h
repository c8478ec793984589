#pragma once

#include "KeyboardInput.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Key presses made by the X server itself (xdotool), so that they take the path a user's key
// takes: through the platform plugin, the window's shortcuts and its focus proxy. In-process key
// events skip part of that path.
namespace WindowSystemKeys {

inline QString xdotool() {
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

// Why real key presses cannot be made here; empty when they can. Tests skip with it.
inline QString unavailableReason() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("real key presses need an X display (run the test under xvfb-run)");
    if (xdotool().isEmpty())
        return QStringLiteral("xdotool is not installed (scripts/bootstrap installs it)");
    return {};
}

inline bool run(const QStringList& arguments) {
    QProcess process;
    process.start(xdotool(), arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Counts the key presses the application takes from the window system: each reaches a window
// as a shortcut override and, unless a shortcut took it, as a key press, both with the X time.
class Arrivals : public QObject {
public:
    Arrivals() { QCoreApplication::instance()->installEventFilter(this); }
    qsizetype count() const { return m_seen.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
            event->spontaneous() && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!isModifier(key->key()))
                m_seen.insert(QStringLiteral("%1:%2").arg(key->timestamp()).arg(key->key()));
        }
        return false;
    }

private:
    static bool isModifier(int key) {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
    }
    QSet<QString> m_seen;
};

// Makes `window` the application's active window, so that its focus widget takes focus events.
// The X input focus stays where it is: tests running side by side share the display, and taking
// the X focus from another test's window would deactivate it in the middle of its key presses.
inline bool focus(QWidget* window) {
    return KeyboardInput::activate(window);
}

// Presses keys, named as xdotool names them ("Tab", "shift+Tab", "Return", "space", "Escape"),
// one after another in `window`, and waits until the application has taken every one. The X
// server sends them to that window whichever window has its input focus.
inline bool press(QWidget* window, const QStringList& keys) {
    if (!focus(window))
        return false;
    Arrivals arrivals;
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--window"), QString::number(window->winId())};
    if (!run(arguments + keys))
        return false;
    return QTest::qWaitFor([&] { return arrivals.count() >= keys.size(); }, 10000);
}

inline bool press(QWidget* window, const QString& key) {
    return press(window, QStringList{key});
}

} // namespace WindowSystemKeys

// Skips the calling test when real key presses cannot be made.
#define SKIP_WITHOUT_WINDOW_SYSTEM_KEYS()                                                         \
    do {                                                                                          \
        if (const QString reason = WindowSystemKeys::unavailableReason(); !reason.isEmpty())      \
            QSKIP(qPrintable(reason));                                                            \
    } while (false)
