#include "engines/music_search/http_request_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "engine_frame/code_page.h"
#include "engine_frame/finish_request.h"
#include "engine_frame/page_fetcher.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"
#include "engine_frame/transport_failure.h"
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

bool curlReady() {
    static std::once_flag once;
    static CURLcode code = CURLE_FAILED_INIT;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return code == CURLE_OK;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool appendLine(HeaderList& list, const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr) {
        return false;
    }
    // curl_slist_append returns the old head unless the list was empty.
    (void)list.release();
    list.reset(head);
    return true;
}

// One libcurl entry per header line of the block; CR, LF or CR LF end a line.
bool appendBlock(HeaderList& list, std::string_view block) {
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = block.size();
        }
        if (end > start && !appendLine(list, std::string(block.substr(start, end - start)))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// What one transfer collects, and the clock by which a silent or endless exchange is ended.
struct Transfer {
    std::string body;
    bool overCap = false;
    std::string headerBlock;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastActivity = started;
    curl_off_t lastUploaded = 0;
    std::chrono::milliseconds idleLimit{0};
    std::chrono::milliseconds transferLimit{0};
    bool tooLong = false;
    bool finishing = false;  // the host asked the run to finish
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > frame::kMaxBodyBytes - std::min(frame::kMaxBodyBytes, transfer->body.size())) {
        transfer->overCap = true;
        return 0;  // libcurl ends the transfer
    }
    try {
        transfer->body.append(data, bytes);
    } catch (...) {
        return 0;  // libcurl ends the transfer; the bytes so far are the body
    }
    transfer->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    try {
        // A status line starts a new response (after an interim 1xx): keep the final one only.
        if (line.starts_with("HTTP/")) {
            transfer->headerBlock.clear();
        }
        transfer->headerBlock.append(line);
    } catch (...) {
        return 0;
    }
    transfer->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

// Ends the exchange once neither a received nor a sent byte has been seen for the idle limit,
// or once it has gone on for the transfer limit.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    if (frame::finishRequested()) {
        transfer->finishing = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - transfer->started >= transfer->transferLimit) {
        transfer->tooLong = true;
        return 1;
    }
    if (uploaded != transfer->lastUploaded) {
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = now;
        return 0;
    }
    return now - transfer->lastActivity >= transfer->idleLimit ? 1 : 0;
}

template <typename T>
bool setOption(CURL* handle, CURLoption option, T value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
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

        // The verb: POST in any letter case stays as written, everything else is GET.
        std::string verb = method ? *method : std::string();
        if (!isPost(verb)) {
            verb = "GET";
        }
        if (method) {
            *method = verb;
        }
        const bool post = verb != "GET";

        // The header block: the caller's lines, then each default line its text does not hold.
        std::string block(headers ? upToZero(*headers) : std::string_view());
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
        // Never a null pointer: libcurl would read a null POST body from standard input.
        const std::string_view payload = post && body ? *body : std::string_view("");
        if (post && !payload.empty()) {
            block += kContentTypeLine;
            block += "Content-Length: " + std::to_string(payload.size());
            block += kCrLf;
        }
        if (headers) {
            *headers = block;
        }

        const std::string host = urlHost(url);
        int port = urlPort(url);
        if (port == 0) {
            port = kDefaultPort;
        }
        // No exchange starts once the run is to finish.
        if (frame::finishRequested() || !isPlainHost(host) || port < 1 || port > 65535 ||
            !curlReady()) {
            return {};
        }
        const std::string target =
            std::string(kScheme) + host + ":" + std::to_string(port) + wirePath(urlPath(url));

        EasyHandle handle(curl_easy_init());
        if (!handle) {
            return {};
        }
        HeaderList lines;
        if (!appendBlock(lines, block)) {
            return {};
        }
        for (const char* line : kSuppressedCurlLines) {
            if (!appendLine(lines, line)) {
                return {};
            }
        }

        Transfer transfer;
        transfer.idleLimit = m_limits.silence;
        transfer.transferLimit = m_limits.transfer;
        const auto connectMs = static_cast<long>(m_limits.connect.count());
        const std::string proxyText(proxy ? upToZero(*proxy) : std::string_view());
        CURL* h = handle.get();
        bool ok = setOption(h, CURLOPT_URL, target.c_str()) &&
                  setOption(h, CURLOPT_PROTOCOLS_STR, "http") &&
                  setOption(h, CURLOPT_PATH_AS_IS, 1L) &&
                  setOption(h, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L) &&
                  setOption(h, CURLOPT_NOSIGNAL, 1L) &&
                  setOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
                  setOption(h, CURLOPT_USERAGENT, kUserAgent) &&
                  setOption(h, CURLOPT_HTTPHEADER, lines.get()) &&
                  setOption(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs) &&
                  setOption(h, CURLOPT_NOPROGRESS, 0L) &&
                  setOption(h, CURLOPT_XFERINFOFUNCTION, &onProgress) &&
                  setOption(h, CURLOPT_XFERINFODATA, &transfer) &&
                  setOption(h, CURLOPT_WRITEFUNCTION, &onBody) &&
                  setOption(h, CURLOPT_WRITEDATA, &transfer) &&
                  setOption(h, CURLOPT_HEADERFUNCTION, &onHeaderLine) &&
                  setOption(h, CURLOPT_HEADERDATA, &transfer);
        // The environment's proxy variables never apply: an empty proxy text turns them off,
        // and without a given proxy every host is exempt as well.
        if (proxy) {
            ok = ok && setOption(h, CURLOPT_PROXY, proxyText.c_str()) &&
                 setOption(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP)) &&
                 setOption(h, CURLOPT_NOPROXY, "");
        } else {
            ok = ok && setOption(h, CURLOPT_PROXY, "") && setOption(h, CURLOPT_NOPROXY, "*");
        }
        if (post) {
            ok = ok && setOption(h, CURLOPT_POST, 1L) &&
                 setOption(h, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(payload.size())) &&
                 setOption(h, CURLOPT_POSTFIELDS, payload.data());
            // libcurl writes "POST" itself; a verb in other letter case goes out as written.
            if (verb != "POST") {
                ok = ok && setOption(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
            }
        } else {
            ok = ok && setOption(h, CURLOPT_HTTPGET, 1L);
        }
        if (!ok) {
            return {};
        }

        transfer.started = std::chrono::steady_clock::now();
        transfer.lastActivity = transfer.started;
        if (const CURLcode code = curl_easy_perform(h); code != CURLE_OK) {
            // Whatever arrived before the exchange failed (nothing for a refused connection;
            // part of the body when it went silent or took too long) is still the answer; the
            // host hears why. A body over its cap is no answer at all: half a page of songs
            // is not handed on.
            if (transfer.overCap) {
                frame::noteForHost(frame::NoteKind::Fail, frame::kBodyOverCapText);
                transfer.body.clear();
            } else if (transfer.finishing) {
                // The host's request, no failure of the service's.
            } else if (transfer.tooLong) {
                frame::noteForHost(frame::NoteKind::Fail,
                                   frame::transferTooLongText(m_limits.transfer));
            } else {
                frame::noteForHost(frame::NoteKind::Fail, frame::transportFailureText(code));
            }
        }
        if (responseHeaders) {
            *responseHeaders = std::move(transfer.headerBlock);
        }
        const std::size_t zero = transfer.body.find('\0');
        if (zero != std::string::npos) {
            transfer.body.resize(zero);
        }
        return std::move(transfer.body);
    } catch (...) {
        return {};
    }
}

}  // namespace varnook::engines
