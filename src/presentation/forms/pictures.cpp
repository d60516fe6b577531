/*
 * Reads a picture from the start directory into a QImage.
 */
#include "presentation/forms/pictures.h"

#include <QString>

#include "state/appstate.h"

QImage LoadPicture(const std::string& name)
{
    return QImage(QString::fromStdString(appState().StartDir + "/" + name));
}
