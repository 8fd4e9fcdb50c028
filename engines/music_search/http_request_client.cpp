#include "engines/music_search/http_request_client.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"
#include "engine_frame/transfer.h"
#include "engine_frame/wait_limits.h"

namespace varnook::engines {
namespace {

using frame::findText;
using frame::kNotFound;
using frame::LetterCase;
using frame::TextPos;

constexpr std::string_view kScheme = "http://";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kDefaultPortText = "80";
constexpr int kDefaultPort = 80;

constexpr std::string_view kAcceptTest = "Accept: ";
constexpr std::string_view kRefererTest = "Referer: ";
constexpr std::string_view kAcceptLanguageTest = "Accept-Language: ";
constexpr std::string_view kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
constexpr std::string_view kAcceptLanguageLine = "Accept-Language: zh-cn\r\n";
constexpr std::string_view kContentTypeLine = "Content-Type: application/x-www-form-urlencoded\r\n";

// Entries that stop libcurl from adding lines of its own which the header block above owns:
// "Name:" with nothing after it removes libcurl's line and sends nothing itself.
constexpr const char* kSuppressedCurlLines[] = {"Accept:", "Content-Type:", "Expect:"};

// Texts cross this interface as zero-terminated texts: nothing after a zero byte counts.
std::string_view upToZero(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool hasScheme(std::string_view url) {
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (lowerAscii(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

// The text between the scheme (when there is one) and the first "/" after it.
std::string_view hostAndPort(std::string_view url) {
    const TextPos from = hasScheme(url) ? static_cast<TextPos>(kScheme.size()) + 1 : 1;
    const std::string_view rest = url.substr(static_cast<std::size_t>(from - 1));
    const TextPos slash = findText(url, "/", from);
    if (slash == kNotFound) {
        return rest;
    }
    return rest.substr(0, static_cast<std::size_t>(slash - from));
}

// A decimal number read from the start of `text`, truncated toward zero; 0 when the text does
// not start with one.
int readDecimal(std::string_view text) {
    // Only digits make a number here: the floating-point reader would also take "inf" and
    // "nan", which do not begin with one.
    const std::size_t first = text.starts_with('-') ? 1 : 0;
    if (first >= text.size() ||
        !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) {
        return 0;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return text.starts_with('-') ? std::numeric_limits<int>::min()
                                     : std::numeric_limits<int>::max();
    }
    if (error != std::errc{} || std::isnan(value)) {
        return 0;
    }
    value = std::trunc(value);
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

void appendPercent(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The path as the request line carries it. The URL text is code page 936 and may hold a raw
// space (a music keyword can): it goes out as UTF-8 with every byte that a request target
// cannot carry percent-encoded: space, control bytes, bytes from 0x80, and "#", which would
// otherwise end the path and cut the rest off. Everything else, "%" included, stays as it is.
std::string wirePath(std::string_view path) {
    const std::string utf8 = frame::cp936ToUtf8(path);
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '#' || c >= 0x80 || isControl(c)) {
            appendPercent(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

// Characters a host name may hold in a URL that libcurl parses. Anything else ("@", "?", a
// space ...) would make libcurl read the URL differently from the split above, so such a host
// is refused, as a name that cannot be resolved would be.
bool isPlainHost(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("-._~!$&'()*+,;=").find(ch) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The Referer line repeats the caller's URL; a control byte in it (a line break above all)
// would end the header line early and let URL text become a header of its own.
std::string headerSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (isControl(static_cast<unsigned char>(ch))) {
            appendPercent(out, static_cast<unsigned char>(ch));
        } else {
            out += ch;
        }
    }
    return out;
}

bool contains(std::string_view text, std::string_view what) {
    return findText(text, what, 1, LetterCase::IgnoreAscii) != kNotFound;
}

bool isPost(std::string_view method) {
    if (method.size() != 4) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (lowerAscii(static_cast<unsigned char>(method[i])) != "post"[i]) {
            return false;
        }
    }
    return true;
}

// One libcurl entry per header line of the block; CR, LF or CR LF end a line.
std::vector<std::string> blockLines(std::string_view block) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = block.size();
        }
        if (end > start) {
            lines.emplace_back(block.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

// POST in any letter case stays as written; everything else, nothing included, is GET.
std::string verbToSend(std::string_view asked) {
    return isPost(asked) ? std::string(asked) : std::string("GET");
}

// The caller's lines, then each default line their text does not hold; a body to post brings
// its content lines.
std::string headerBlock(std::string_view callerLines, std::string_view url,
                        std::string_view payload) {
    std::string block(callerLines);
    if (!contains(block, kAcceptTest)) {
        block += kAcceptLine;
    }
    if (!contains(block, kRefererTest)) {
        block += kRefererTest;
        block += headerSafe(url);
        block += kCrLf;
    }
    if (!contains(block, kAcceptLanguageTest)) {
        block += kAcceptLanguageLine;
    }
    if (!payload.empty()) {
        block += kContentTypeLine;
        block += "Content-Length: " + std::to_string(payload.size());
        block += kCrLf;
    }
    return block;
}

// "http://host:port/path" as the request goes out, or nothing for a host or port that no
// request may go to.
std::optional<std::string> wireTarget(std::string_view url) {
    const std::string host = HttpRequestClient::urlHost(url);
    int port = HttpRequestClient::urlPort(url);
    if (port == 0) {
        port = kDefaultPort;
    }
    if (!isPlainHost(host) || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return std::string(kScheme) + host + ":" + std::to_string(port) +
           wirePath(HttpRequestClient::urlPath(url));
}

// The exchange as this old service wants it: http only, no redirect, the path and the header
// block exactly as built, HTTP/1.1, and never the environment's proxy.
frame::TransferRequest transferRequest(const std::string& target, std::string_view block,
                                       const std::string& verb, std::string_view payload,
                                       std::optional<std::string_view> proxy,
                                       const frame::WaitLimits& limits) {
    frame::TransferRequest request;
    request.url = target;
    request.schemes = frame::Schemes::Http;
    request.pathAsIs = true;
    request.refuseUserInUrl = true;
    request.http11Only = true;
    request.userAgent = HttpRequestClient::kUserAgent;
    request.headerLines = blockLines(block);
    request.headerLines.insert(request.headerLines.end(), std::begin(kSuppressedCurlLines),
                               std::end(kSuppressedCurlLines));
    // A given proxy, even an empty one (which names none), or none at all.
    request.proxyChoice = proxy ? frame::ProxyChoice::Given : frame::ProxyChoice::Direct;
    request.proxy = proxy ? upToZero(*proxy) : std::string_view();
    if (verb != "GET") {
        request.post = frame::TransferRequest::Post{verb, std::string(payload)};
    }
    request.keepResponseHeaders = true;
    request.limits = limits;
    return request;
}

// Whatever arrived before the exchange failed (nothing for a refused connection; part of the
// body when it went silent or took too long) is still the answer, up to its first zero byte;
// the host hears why. A body over its cap is no answer at all: half a page of songs is not
// handed on.
std::string answer(frame::TransferResponse response, std::chrono::milliseconds transferLimit) {
    if (const auto note = frame::failureNote(response, transferLimit)) {
        frame::noteForHost(*note);
    }
    if (response.end == frame::TransferEnd::OverCap) {
        return {};
    }
    const std::size_t zero = response.body.find('\0');
    if (zero != std::string::npos) {
        response.body.resize(zero);
    }
    return std::move(response.body);
}

}  // namespace

HttpRequestClient::HttpRequestClient() : m_limits(frame::waitLimits()) {}

HttpRequestClient::HttpRequestClient(std::chrono::milliseconds timeout)
    : m_limits{timeout, timeout, frame::waitLimits().transfer} {}

HttpRequestClient::HttpRequestClient(const frame::WaitLimits& limits) : m_limits(limits) {}

std::string HttpRequestClient::urlHost(std::string_view url) {
    std::string_view hostPort = hostAndPort(url);
    const TextPos colon = findText(hostPort, ":");
    if (colon != kNotFound) {
        hostPort = hostPort.substr(0, static_cast<std::size_t>(colon - 1));
    }
    std::string host(hostPort);
    // Only ASCII letters fold; both bytes of a double-byte character stay as they are.
    for (std::size_t i = 0; i < host.size(); ++i) {
        const auto c = static_cast<unsigned char>(host[i]);
        if (c >= 0x80) {
            ++i;
        } else {
            host[i] = static_cast<char>(lowerAscii(c));
        }
    }
    return host;
}

int HttpRequestClient::urlPort(std::string_view url) {
    const std::string_view hostPort = hostAndPort(url);
    const TextPos colon = findText(hostPort, ":");
    const std::string_view portText =
        colon == kNotFound ? kDefaultPortText : hostPort.substr(static_cast<std::size_t>(colon));
    return readDecimal(portText);
}

std::string HttpRequestClient::urlPath(std::string_view url) {
    // The host is looked for behind the scheme: searched from the start of the URL, a host
    // such as "h" or "tt" would be found inside "http://" itself and the path would begin at
    // the scheme's slashes.
    const std::string host = urlHost(url);
    const TextPos from = hasScheme(url) ? static_cast<TextPos>(kScheme.size()) + 1 : 1;
    TextPos hostAt = findText(url, host, from, LetterCase::IgnoreAscii);
    if (hostAt == kNotFound) {
        hostAt = from;
    }
    const TextPos slash = findText(url, "/", hostAt);
    if (slash == kNotFound) {
        return "/";
    }
    return std::string(url.substr(static_cast<std::size_t>(slash - 1)));
}

std::string HttpRequestClient::request(std::string_view url, std::string* method,
                                       std::optional<std::string_view> proxy, std::string* headers,
                                       std::optional<std::string_view> body,
                                       std::string* responseHeaders) const {
    try {
        url = upToZero(url);
        const std::string verb = verbToSend(method ? std::string_view(*method) : "");
        if (method) {
            *method = verb;
        }
        const std::string_view payload = verb != "GET" && body ? *body : std::string_view();
        const std::string block =
            headerBlock(headers ? upToZero(*headers) : std::string_view(), url, payload);
        if (headers) {
            *headers = block;
        }
        const std::optional<std::string> target = wireTarget(url);
        if (!target) {
            return {};
        }
        frame::TransferResponse response =
            frame::transfer(transferRequest(*target, block, verb, payload, proxy, m_limits));
        if (response.end == frame::TransferEnd::NotStarted) {
            return {};
        }
        if (responseHeaders) {
            *responseHeaders = std::move(response.headerBlock);
        }
        return answer(std::move(response), m_limits.transfer);
    } catch (...) {
        return {};
    }
}

}  // namespace varnook::engines
