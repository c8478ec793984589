#pragma once

class QAbstractButton;
class QEvent;

// How a focused button answers the keyboard: Return and Enter press it, as Space does. So the
// default button of a dialog, or a screen's Return shortcut, answers Return only while the focus
// is in a field or on no button, and a focused "Cancel" never saves.
namespace ButtonKeys {

// For a button's event(): takes Return and Enter (and their shortcut override, so that a window
// shortcut on Return yields). True when it handled `event`. A held key presses only once.
bool handle(QAbstractButton* button, QEvent* event);

} // namespace ButtonKeys
