#pragma once

#include <QString>

#include <optional>

namespace varnook {

// Which result addresses the window hands to the desktop, and as what. An address comes from a
// web page, and the desktop's handler would just as well run a local program or open a local
// file named by it, so only these are opened:
// - http, https and ftp URLs with a host, normalised by QUrl (spaces and non-ASCII characters
//   percent-encoded);
// - an address that begins with "www.", as http://<address>, the same way;
// - magnet, ed2k and thunder links, as they stand (their handlers expect the exact text).
// Schemes compare without case. Anything else gives nothing.
std::optional<QString> openableAddress(const QString& address);

}  // namespace varnook
