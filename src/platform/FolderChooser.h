#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks the user for one folder. The real chooser is Qt's own file dialog (window-modal,
// asynchronous); tests install an answer instead.
class FolderChooser {
public:
    struct Request {
        QString title;
        QString prompt;
        QString message;
        QString startFolder;
        bool canCreateFolders = true;
    };
    using Completion = std::function<void(std::optional<QString> chosenFolder)>;
    using Answerer = std::function<std::optional<QString>(const Request&)>;

    // Calls `done` once, with the chosen folder or nothing when cancelled.
    static void choose(QWidget* parent, const Request& request, Completion done);
    // Tests: every later choose() is answered by `answerer` (empty function restores the dialog).
    static void setAnswerer(Answerer answerer);
};
