#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opening addresses in the desktop's default handlers.
class Workspace {
public:
    // Opens a web address in the default browser or a folder in the file manager.
    static bool openUrl(const QUrl& url);
    // Shows a file selected in the file manager (FileManager1.ShowItems over D-Bus); when no
    // file manager answers, opens the parent folder instead.
    static void revealFile(const QString& path);
    // Linux has no privacy pane for folder access: open the folder concerned in the file
    // manager, or its nearest existing parent when it is gone. False when nothing could open.
    static bool openPrivacySettings(const QString& folder);
    // The folder itself when it exists, else its nearest existing parent; empty for an empty
    // or relative path.
    static QString nearestExistingFolder(const QString& path);

    // Tests replace what actually opens things and what answers over D-Bus.
    using Opener = std::function<bool(const QUrl&)>;
    using Revealer = std::function<bool(const QString& path)>;
    static void setOpener(Opener opener);
    static void setRevealer(Revealer revealer);
};
