#pragma once
// Every dialog the program shows goes through one service: message boxes,
// message dialogs, input boxes, the file-open and print dialogs, modal forms,
// beeps and the Escape key. Tests install a scripted service instead.

#include <string>

#include "platform/ui.h"

class QDialog;
class QPrinter;

namespace toolkit {

class DialogService : public platform::UserInterface {
public:
    // The file-open dialog; filter in the form "All Files|*.*|Data_Files|*.dat".
    // Returns the chosen file's full name, or the empty text when cancelled.
    virtual std::string openFileDialog(const std::string& title, const std::string& filter,
                                       const std::string& fileName) = 0;
    // The print dialog for printer; false when the person cancels.
    virtual bool printDialog(QPrinter& printer) = 0;
    // Shows form modally and returns its result code.
    virtual int showModal(QDialog& form) = 0;
};

// The service of the running program.
[[nodiscard]] DialogService& dialogs();
// Makes service the program's dialog service and returns the one it replaces.
DialogService* installDialogService(DialogService* service);

} // namespace toolkit
