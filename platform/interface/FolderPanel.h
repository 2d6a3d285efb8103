// A chooser of one folder, in a dialog of its own: the user walks the file system and picks a
// folder, or closes the dialog. A pick goes to the target as a message of the given code with
// the folder's absolute path in kPathField; closing sends nothing.
//
// Threads: made, shown and deleted by one thread (a window's); the dialog lives on the GUI
// thread and sends the message from there, through the messenger.
#pragma once

#include <string>

#include "BMessenger.h"

class QFileDialog;

class FolderPanel {
public:
    static constexpr char kPathField[] = "path";

    FolderPanel(const BMessenger& target, uint32 what);
    // Closes the dialog.
    ~FolderPanel();
    FolderPanel(const FolderPanel&) = delete;
    FolderPanel& operator=(const FolderPanel&) = delete;

    // Shows the dialog at folder with this title, or brings it forward when it is shown.
    void Show(const std::string& folder, const std::string& title);

    // For tests, on the GUI thread.
    QFileDialog* _Dialog() const { return fDialog; }

private:
    QFileDialog* fDialog;
};
