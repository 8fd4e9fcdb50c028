#pragma once

#include "host/window/url_opener.h"

namespace varnook {

// The desktop's default handler, always given the target as one argument, never through a
// shell: QDesktopServices::openUrl for a target that QUrl keeps as it is, and otherwise
// xdg-open with the text (QUrl refuses ed2k's "|file|...|" and lower-cases a thunder link's
// case-sensitive base64 "host"; QDesktopServices ends in the same xdg-open).
class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QString& target) override;
};

}  // namespace varnook
