#pragma once
// The one dispatch boundary: an input/output or conversion error thrown while
// an event handler runs ends that handler, the toolkit shows its message, and
// the program goes on with the state reached so far.

#include <QAbstractButton>
#include <QCheckBox>
#include <QObject>
#include <QRadioButton>
#include <exception>
#include <utility>

namespace toolkit {

// Shows the message of an error that ended a handler.
void reportHandlerError(const std::exception& error);

template <class Handler>
void dispatch(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportHandlerError(error);
    }
}

// A push button's click handler.
template <class Handler>
void onClick(QAbstractButton* button, Handler handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [handler]() { dispatch(handler); });
}

// A check box's click handler; it also runs when code changes the box's state.
template <class Handler>
void onCheckClick(QCheckBox* box, Handler handler)
{
    QObject::connect(box, &QCheckBox::toggled, box, [handler](bool) { dispatch(handler); });
}

// A radio button's click handler; it runs when the button becomes checked, by
// the person or by code, and checking it unchecks its siblings.
template <class Handler>
void onRadioClick(QRadioButton* button, Handler handler)
{
    QObject::connect(button, &QRadioButton::toggled, button, [handler](bool checked) {
        if (checked)
            dispatch(handler);
    });
}

// Unchecks a radio button from code; Qt's exclusive siblings would refuse it.
void uncheck(QRadioButton* button);

} // namespace toolkit
