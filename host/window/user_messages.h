#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace varnook {

// The window's message boxes, behind an interface so that tests see what would be shown
// without a box blocking them. Texts may hold "\r\n" line breaks. UI thread only.
class UserMessages {
public:
    virtual ~UserMessages() = default;

    // A modal box owned by `owner` with an OK button; returns once the user has closed it.
    virtual void inform(QWidget* owner, const QString& caption, const QString& text) = 0;

    // A box with no owner and an OK button that leaves the rest of the program usable;
    // returns at once and runs `closed` (on the UI thread) when the user has closed it, or
    // when the box is discarded because the program ends.
    virtual void report(const QString& caption, const QString& text,
                        std::function<void()> closed) = 0;
};

}  // namespace varnook
