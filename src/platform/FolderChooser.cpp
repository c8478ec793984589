/*
 * Asks the user to pick one folder and reports it through a completion callback. choose() hands
 * the request to the portal chooser, with Qt's dialog as the fallback. An installed test answerer
 * replaces both, and its answer is delivered from the event loop.
 */
#include "FolderChooser.h"

#include "PortalFolderChooser.h"
#include "Workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace {

// Because this is a function-local static, the answerer exists on first use whatever the order of
// static initialisation.
FolderChooser::Answerer& answerer() {
    static FolderChooser::Answerer value;
    return value;
}

} // namespace

void FolderChooser::choose(QWidget* parent, const Request& request, Completion done) {
    if (answerer()) {
        const std::optional<QString> answer = answerer()(request);
        // Delivered later, as a real panel would be.
        QTimer::singleShot(0, [done, answer] { done(answer); });
        return;
    }
    // The desktop's own chooser where a portal offers one, Qt's dialog otherwise.
    QPointer<QWidget> owner(parent);
    PortalFolderChooser::choose(QDBusConnection::sessionBus(), parent, request, done, [owner, request, done] {
        showDialog(owner, request, done);
    });
}

void FolderChooser::showDialog(QWidget* parent, const Request& request, Completion done) {
    auto* dialog = new QFileDialog(parent, request.title, startDirectory(request.startFolder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog is made read-only, so it offers no folder creation, when the request forbids
    // creating folders.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.message.isEmpty())
        dialog->setLabelText(QFileDialog::LookIn, request.message);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context; this handler runs when the dialog finishes, and
    // WA_DeleteOnClose then deletes it. Cancelling, or accepting with nothing selected, gives done
    // nothing.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    dialog->open();
}

QString FolderChooser::startDirectory(const QString& wanted) {
    // A relative entry would resolve against the working folder, which means nothing to the user.
    const QString existing = Workspace::nearestExistingFolder(wanted);
    return existing.isEmpty() ? QDir::homePath() : existing;
}

void FolderChooser::setAnswerer(Answerer value) {
    answerer() = std::move(value);
}
