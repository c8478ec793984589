#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks the user for one folder, window-modal and asynchronous. The chooser is the desktop's own
// through the file chooser portal where one runs, Qt's own dialog otherwise; tests install an
// answer instead.
class FolderChooser {
public:
    struct Request {
        QString title;
        QString prompt;
        QString message;
        // The folder already entered; the chooser opens there or at its nearest existing parent.
        QString startFolder;
        bool canCreateFolders = true;
    };
    using Completion = std::function<void(std::optional<QString> chosenFolder)>;
    using Answerer = std::function<std::optional<QString>(const Request&)>;

    // Calls `done` once, with the chosen folder or nothing when cancelled.
    static void choose(QWidget* parent, const Request& request, Completion done);
    // Where a chooser for `wanted` opens: the folder itself when it exists, else its nearest
    // existing parent, else the home folder (never the process's working folder).
    static QString startDirectory(const QString& wanted);
    // Tests: every later choose() is answered by `answerer` (empty function restores the dialog).
    static void setAnswerer(Answerer answerer);

private:
    static void showDialog(QWidget* parent, const Request& request, Completion done);
};
