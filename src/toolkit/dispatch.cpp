/*
 * Reports handler errors through the current dialog service and clears radio buttons that Qt would
 * keep checked.
 */
#include "toolkit/dispatch.h"

#include "platform/errors.h"
#include "toolkit/dialogservice.h"

namespace toolkit {

void reportHandlerError(const std::exception& error)
{
    dialogs().messageDialog(error.what(), platform::MsgDlgType::Error, platform::MsgButtons::Ok);
}

void uncheck(QRadioButton* button)
{
    // Remembered so that a non-exclusive button stays non-exclusive.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

} // namespace toolkit
