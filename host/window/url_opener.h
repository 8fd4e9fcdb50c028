#pragma once

#include <QString>

namespace varnook {

// Hands an address or a local file's URL to the desktop's default handler. Tests replace it so
// that no browser starts.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // `target` is a URL text that openableAddress() accepted, or a file: URL. Returns whether
    // the desktop accepted the request.
    virtual bool open(const QString& target) = 0;
};

}  // namespace varnook
