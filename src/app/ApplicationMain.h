#pragma once

#include <functional>

class QMainWindow;

// The process entry's work: the application object with its main window showing the root view
// and its Settings window showing the preferences view. `windowOpened`, when given, sees the
// first main window before the event loop starts (the start-up benchmark).
int runApplication(int& argc, char** argv, const std::function<void(QMainWindow*)>& windowOpened = {});
