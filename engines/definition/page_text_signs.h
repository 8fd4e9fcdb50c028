#pragma once

#include <string_view>

namespace varnook::engines {

// Signs that a title or an address was cut out of a page's HTML as the page writes it rather
// than as it shows it. A definition check looks for them in its first rows so that it can
// name the key that would repair them; they are hints, so each errs towards silence where a
// plain text could look the same.

// True when `text` holds a tag or comment: a '<' followed by an ASCII letter, '/', '!' or '?',
// with a '>' somewhere after it (what strip_tags removes). "a < b" and "1<2" hold none.
bool holdsMarkup(std::string_view text);

// True when `text` holds a character reference: "&name;" (a letter, then letters and digits,
// then ';'), "&#" with decimal digits or "&#x" with hexadecimal ones. A named one counts only
// with its ';', so that "AT&T" and "?a=1&b=2" do not.
bool holdsCharacterReference(std::string_view text);

// True when `address` has no scheme, as RFC 3986 reads one ("http:", "magnet:", ...):
// "/topic/1", "topic/1", "//host/x" and "?q=2" are read against their page's address. An
// empty address is not relative: there is nothing to resolve.
bool isRelativeAddress(std::string_view address);

}  // namespace varnook::engines
