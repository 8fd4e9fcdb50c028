#pragma once

#include <string>
#include <string_view>

namespace varnook::engines {

// `address` as a row should hold it, found on a page whose address is `base`. An address
// with a scheme (http:, magnet:, anything RFC 3986 reads as a scheme) stays as it is; any
// other is a relative reference, resolved against `base` as RFC 3986 section 5.2 resolves it
// (dot segments removed). It stays as written, too, when it is empty (a pattern that found
// no address must not point at the page itself) or when `base` has no scheme, and so is no
// base at all.
std::string resolveAddress(std::string_view address, std::string_view base);

// True when `url` is an absolute http or https address with a host and nothing a URL cannot
// hold (no space, no control character): what a definition may give as its pages' base.
bool isWebBase(std::string_view url);

}  // namespace varnook::engines
