#include "engines/definition/address_resolution.h"

#include <algorithm>
#include <optional>

#include "engines/definition/ascii_case.h"

namespace varnook::engines {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A URI reference split into its five parts (RFC 3986 appendix B). A part that is absent
// differs from an empty one: "?" has an empty query, "" none.
struct Parts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// The scheme as RFC 3986 section 3.1 writes it, ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ),
// before the first ':'; none when the text does not start with one.
std::optional<std::string_view> schemeOf(std::string_view text) {
    if (text.empty() || !isAsciiLetter(text[0])) {
        return std::nullopt;
    }
    std::size_t k = 1;
    while (k < text.size() && isSchemeCharacter(text[k])) {
        ++k;
    }
    if (k == text.size() || text[k] != ':') {
        return std::nullopt;
    }
    return text.substr(0, k);
}

Parts split(std::string_view text) {
    Parts parts;
    if ((parts.scheme = schemeOf(text))) {
        text.remove_prefix(parts.scheme->size() + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        // The authority runs to the path's first '/', or to the end.
        const std::size_t slash = std::min(text.find('/', 2), text.size());
        parts.authority = text.substr(2, slash - 2);
        text = text.substr(slash);
    }
    parts.path = text;
    return parts;
}

// RFC 3986 section 5.2.4: "." and ".." segments taken out of a path.
std::string removeDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The first segment, with its leading '/' if it has one, up to the next '/'.
            const std::size_t next = input.find('/', input.starts_with('/') ? 1 : 0);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3: a relative path put after the base's last '/'.
std::string merge(const Parts& base, std::string_view path) {
    if (base.authority && base.path.empty()) {
        return "/" + std::string(path);
    }
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

// RFC 3986 section 5.3.
std::string recompose(const Parts& parts, std::string_view path) {
    std::string out;
    if (parts.scheme) {
        out.append(*parts.scheme).push_back(':');
    }
    if (parts.authority) {
        out.append("//").append(*parts.authority);
    }
    out.append(path);
    if (parts.query) {
        out.append("?").append(*parts.query);
    }
    if (parts.fragment) {
        out.append("#").append(*parts.fragment);
    }
    return out;
}

}  // namespace

std::string resolveAddress(std::string_view address, std::string_view base) {
    if (address.empty() || schemeOf(address)) {
        return std::string(address);
    }
    const Parts b = split(base);
    if (!b.scheme) {
        return std::string(address);
    }
    // RFC 3986 section 5.2.2, for a reference without a scheme.
    const Parts r = split(address);
    Parts target;
    std::string path;
    target.scheme = b.scheme;
    target.fragment = r.fragment;
    if (r.authority) {
        target.authority = r.authority;
        path = removeDotSegments(r.path);
        target.query = r.query;
    } else {
        target.authority = b.authority;
        if (r.path.empty()) {
            path = b.path;
            target.query = r.query ? r.query : b.query;
        } else {
            path =
                removeDotSegments(r.path.starts_with('/') ? std::string(r.path) : merge(b, r.path));
            target.query = r.query;
        }
    }
    return recompose(target, path);
}

bool isWebBase(std::string_view url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    const Parts parts = split(url);
    if (!parts.scheme || !parts.authority ||
        !(equalsIgnoringAsciiCase(*parts.scheme, "http") ||
          equalsIgnoringAsciiCase(*parts.scheme, "https"))) {
        return false;
    }
    // The host: the authority without its user information and port.
    std::string_view host = *parts.authority;
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
        host.remove_prefix(at + 1);
    }
    if (!host.starts_with('[')) {
        host = host.substr(0, host.find(':'));
    }
    return !host.empty();
}

}  // namespace varnook::engines
