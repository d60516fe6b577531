/*
 * Asks the X server directly, so the answer does not depend on key events being delivered.
 */
#include "toolkit/escapekey.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace toolkit {

bool escapeKeyDown()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // Zero means that no key is mapped to Escape.
    const KeyCode code = XKeysymToKeycode(display, XK_Escape);
    if (code == 0)
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // One bit per keycode: 9 is byte 1, mask 2.
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace toolkit
