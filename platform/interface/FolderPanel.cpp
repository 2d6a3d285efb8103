/*
 * Queues the making, showing and deletion of one dialog without waiting; the queue's order lets
 * later tasks use fDialog, whose address is known before the dialog is built.
 */
#include "FolderPanel.h"

#include <QFileDialog>

#include "BMessage.h"
#include "GuiThread.h"

FolderPanel::FolderPanel(const BMessenger& target, uint32 what) {
    // Our own dialog, not the desktop's: it is the same on every desktop and under Xvfb.
    fDialog = GuiThread::Create<QFileDialog>([target, what](QFileDialog* dialog) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        QObject::connect(dialog, &QFileDialog::fileSelected, [target, what](const QString& path) {
            BMessage chosen(what);
            chosen.AddString(kPathField, path.toStdString().c_str());
            target.SendMessage(&chosen);
        });
    });
}

FolderPanel::~FolderPanel() {
    // Captures the pointer, not this: the panel may be gone when the task runs.
    GuiThread::Post([dialog = fDialog] { delete dialog; });
}

void FolderPanel::Show(const std::string& folder, const std::string& title) {
    GuiThread::Post([dialog = fDialog, folder = QString::fromStdString(folder),
                     title = QString::fromStdString(title)] {
        // A visible dialog keeps its folder and title; the new ones are dropped.
        if (dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
            return;
        }
        dialog->setWindowTitle(title);
        dialog->setDirectory(folder);
        // Returns at once, so the GUI thread keeps draining its queue.
        dialog->open();
    });
}
