/*
 * Checks, inspects and expands a definition's request URL template. walkTemplate is the shared
 * scanner: it splits the URL into literal runs and placeholder names. checkUrlTemplate,
 * placeholdersOf and expandUrlTemplate each handle those two callbacks in their own way.
 * checkUrlTemplate collects every problem rather than stopping at the first, except for a bad
 * scheme, after which nothing else is checked. The other two expect a template that passed the
 * check.
 */
#include "engines/definition/url_template.h"

#include "engine_frame/code_page.h"
#include "engines/definition/ascii_case.h"

namespace varnook::engines {
namespace {

constexpr std::string_view kKeyword = "keyword";
constexpr std::string_view kPage = "page";
constexpr std::string_view kOffset = "offset";

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The length of "http://" or "https://" at the start of `url`; 0 for any other start.
std::size_t schemeLength(std::string_view url) {
    if (startsWithIgnoringAsciiCase(url, "http://")) {
        return 7;
    }
    if (startsWithIgnoringAsciiCase(url, "https://")) {
        return 8;
    }
    return 0;
}

// A UTF-8 text as `encoding` writes it.
std::string inEncoding(std::string_view utf8, PageEncoding encoding) {
    return encoding == PageEncoding::Gbk ? frame::utf8ToCp936(utf8) : std::string(utf8);
}

// GBK can write a text when converting it to code page 936 and back gives the same UTF-8; for
// UTF-8 pages every text passes.
bool encodable(std::string_view utf8, PageEncoding encoding) {
    return encoding == PageEncoding::Utf8 || frame::cp936ToUtf8(frame::utf8ToCp936(utf8)) == utf8;
}

// Calls `literal` with each run of text between placeholders and `placeholder` with each
// placeholder's name; `unclosed` with what follows a '{' that no '}' closes.
template <typename Literal, typename Placeholder>
void walkTemplate(std::string_view url, Literal&& literal, Placeholder&& placeholder) {
    // Example: "a{b}c{d" calls literal("a"), placeholder("b", true), literal("c"), then
    // placeholder("", false). A '}' outside braces lands in a literal, which is how
    // checkUrlTemplate spots it. Adjacent placeholders produce an empty literal between them. An
    // empty URL produces no calls.
    std::size_t at = 0;
    while (at < url.size()) {
        const std::size_t open = url.find('{', at);
        if (open == std::string_view::npos) {
            literal(url.substr(at));
            return;
        }
        literal(url.substr(at, open - at));
        const std::size_t close = url.find('}', open + 1);
        if (close == std::string_view::npos) {
            placeholder(std::string_view(), false);
            return;
        }
        placeholder(url.substr(open + 1, close - open - 1), true);
        at = close + 1;
    }
}

}  // namespace

std::vector<std::string> checkUrlTemplate(std::string_view url, PageEncoding encoding) {
    std::vector<std::string> problems;
    const std::size_t scheme = schemeLength(url);
    if (scheme == 0) {
        const std::size_t colon = url.find(':');
        problems.push_back(colon == std::string_view::npos || colon == 0
                               ? "the url must start with http:// or https://"
                               : "the url's scheme is '" + shownInProblem(url.substr(0, colon)) +
                                     "': only http and https are allowed");
        return problems;
    }
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", scheme), url.size());
    const std::string_view host = url.substr(scheme, hostEnd - scheme);
    if (host.empty()) {
        problems.push_back("the url has no host after " + std::string(url.substr(0, scheme)));
    } else if (host.find_first_of("{}") != std::string_view::npos) {
        problems.push_back("a placeholder cannot stand in the url's host");
    }
    // Any number of control characters gives one message; the loop stops at the first.
    for (const char c : url) {
        if (isControl(static_cast<unsigned char>(c))) {
            problems.push_back("the url holds a control character");
            break;
        }
    }
    // These flags gather over all the literals, so each problem is reported once however many runs
    // show it.
    bool unencodable = false;
    bool strayClose = false;
    bool keyword = false;
    walkTemplate(
        url,
        [&](std::string_view text) {
            strayClose = strayClose || text.find('}') != std::string_view::npos;
            unencodable = unencodable || !encodable(text, encoding);
        },
        [&](std::string_view name, bool closed) {
            // walkTemplate stops after an unclosed '{', so this message comes at most once.
            if (!closed) {
                problems.push_back("a '{' in the url is not closed by '}'");
            } else if (name == kKeyword) {
                keyword = true;
            } else if (name != kPage && name != kOffset) {
                problems.push_back("unknown placeholder {" + shownInProblem(name) +
                                   "} in the url: the placeholders are {keyword}, {page} and "
                                   "{offset}");
            }
        });
    if (strayClose) {
        problems.push_back("a '}' in the url closes no placeholder");
    }
    if (unencodable) {
        problems.push_back("the url holds a character that gbk cannot write");
    }
    // Reported even after other problems, so one check lists everything found.
    if (!keyword) {
        problems.push_back("the url has no {keyword}");
    }
    return problems;
}

UrlPlaceholders placeholdersOf(std::string_view url) {
    UrlPlaceholders found;
    walkTemplate(
        url, [](std::string_view) {},
        [&](std::string_view name, bool closed) {
            // Only closed placeholders count, and a flag once set stays set however often the name
            // repeats.
            found.keyword = found.keyword || (closed && name == kKeyword);
            found.page = found.page || (closed && name == kPage);
            found.offset = found.offset || (closed && name == kOffset);
        });
    return found;
}

// Example: "a b" gives "a%20b"; byte 0xE4 gives '%', kHex[14] = 'E' and kHex[4] = '4', so "%E4".
std::string percentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

std::string expandUrlTemplate(std::string_view url, std::string_view keyword, PageEncoding encoding,
                              std::int64_t page, std::int64_t offset) {
    // The keyword is cut at its first zero byte, then encoded once here and reused for every
    // {keyword}.
    keyword = keyword.substr(0, keyword.find('\0'));
    const std::string encodedKeyword = percentEncode(
        encoding == PageEncoding::Gbk ? frame::utf8ToCp936(keyword) : std::string(keyword));
    std::string expanded;
    walkTemplate(
        url,
        [&](std::string_view text) {
            // The template's own escapes and delimiters stay; only what a URL cannot carry
            // is encoded.
            std::size_t at = 0;
            // ASCII bytes other than the space, '%' included, pass unchanged, so an escape the
            // template already holds, such as "%20", is not encoded twice.
            while (at < text.size()) {
                const auto c = static_cast<unsigned char>(text[at]);
                if (c < 0x80 && c != ' ') {
                    expanded.push_back(text[at++]);
                    continue;
                }
                if (c == ' ') {
                    expanded += "%20";
                    ++at;
                    continue;
                }
                // A whole run of bytes at or above 0x80 is converted at once, so each multi-byte
                // UTF-8 character reaches the GBK conversion complete. In a UTF-8 page "é" (C3 A9)
                // becomes "%C3%A9".
                std::size_t end = at;
                while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
                    ++end;
                }
                expanded += percentEncode(inEncoding(text.substr(at, end - at), encoding));
                at = end;
            }
        },
        [&](std::string_view name, bool) {
            // Any other name, including the empty name of an unclosed '{', adds nothing.
            if (name == kKeyword) {
                expanded += encodedKeyword;
            } else if (name == kPage) {
                expanded += std::to_string(page);
            } else if (name == kOffset) {
                expanded += std::to_string(offset);
            }
        });
    return expanded;
}

}  // namespace varnook::engines
