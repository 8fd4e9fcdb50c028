#pragma once

#include <string>
#include <string_view>

namespace varnook::engines {

// Texts cut out of an HTML page, made into what the page shows. Both take UTF-8 up to its
// first zero byte, as every text of a row ends there, and give well-formed UTF-8: what is
// not well formed becomes U+FFFD (frame::toValidUtf8); everything else that they do not
// recognise stays as written, so no text is ever lost.

// `html` without its markup. A '<' followed by an ASCII letter, '/', '!' or '?' starts a tag,
// which ends at its '>' ('>' inside a quoted attribute value does not end it); a comment runs
// from "<!--" to "-->" ("<!-->" and "<!--->" are empty ones). Tags are removed, not replaced
// by a space. A '<' that starts no tag ("a < b"), and a tag or comment that never ends, stay
// as written. Then every run of ASCII white space (space, tab, CR, LF, FF) becomes one space,
// and the text is trimmed.
std::string stripTags(std::string_view html);

// Where a text stood in the page, which decides how HTML5 reads a legacy named reference
// without its ';' (such as "&copy").
enum class ReferenceContext {
    Text,       // between tags: "&copy=2" is "©=2"
    Attribute,  // in an attribute's value, as addresses are: "&copy=2" stays, for the sake
                // of query strings that hold a raw '&'
};

// `html` with its character references decoded as the HTML5 tokenizer decodes them:
// - named: the longest name of the standard's table that follows the '&' (a legacy name also
//   without its ';', but in an Attribute not when a letter, a digit or '=' follows it);
// - decimal "&#NNN;" and hexadecimal "&#xHH;" (the ';' may be missing): 0, a surrogate and a
//   number beyond U+10FFFF become U+FFFD, 0x80 to 0x9F are read as windows-1252 where it has
//   a character there, and any other number is that character.
// A reference that is none of these ("&#;", "&unknown;", "&#x;") stays as written.
std::string decodeReferences(std::string_view html, ReferenceContext context);

}  // namespace varnook::engines
