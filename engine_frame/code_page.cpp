#include "engine_frame/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "engine_frame/ascii_run.h"

namespace varnook::frame {
namespace {

constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16[] = "UTF-16LE";
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char16_t kReplacement = 0xFFFD;

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

std::string iconvName(unsigned codePage) {
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePage936:
            return "CP936";
        case kCodePageUtf8:
            return kUtf8;
        default:
            return "CP" + std::to_string(codePage);
    }
}

std::string_view upToZero(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Decides what to write for input iconv refused at `at` and how many input bytes to skip.
using Mend = std::function<std::size_t(std::string_view at, std::string& out)>;

// Converts all of `in` through `cd`, appending to `out`; `mend` handles each refused place.
void convertAll(iconv_t cd, std::string_view in, std::string& out, const Mend& mend) {
    char* src = const_cast<char*>(in.data());  // iconv's prototype; the input is not written
    std::size_t srcLeft = in.size();
    char buffer[16384];
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (error == E2BIG) {
            continue;
        }
        // EILSEQ (refused or unrepresentable) or EINVAL (cut short at the end).
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t skip = mend(std::string_view(src, srcLeft), out);
        if (skip == 0 || skip > srcLeft) {
            skip = skip == 0 ? 1 : srcLeft;
        }
        src += skip;
        srcLeft -= skip;
    }
}

// Length of the maximal prefix of an ill-formed UTF-8 sequence (at least 1), as Unicode's
// "maximal subpart" practice counts it: one U+FFFD per such piece.
std::size_t utf8InvalidLength(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char lead = s[0];
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t k = 1;
    while (k <= need && k < n) {
        const unsigned char c = s[k];
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) {
            break;
        }
        ++k;
    }
    return k;
}

std::u16string bytesToUtf16(const std::string& bytes) {
    std::u16string result(bytes.size() / 2, u'\0');
    std::memcpy(result.data(), bytes.data(), result.size() * 2);
    return result;
}

bool isAscii(unsigned char c) {
    return c < 0x80;
}

constexpr std::size_t kShortAsciiGap = 8;

// Converts runs of non-ASCII bytes through `cd` and copies ASCII runs as they are: both code
// pages here are ASCII supersets, and result pages are mostly ASCII.
std::string convertAsciiSuperset(std::string_view text, const IconvHandle& cd, const Mend& mend) {
    text = upToZero(text);
    std::string out;
    if (!cd.valid()) {
        return out;
    }
    out.reserve(text.size() + text.size() / 4);
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t j = asciiRunEnd(text, i);
        out.append(text.data() + i, j - i);
        if (j == n) {
            break;
        }
        // A non-ASCII run ends at the next ASCII byte that cannot be the second byte of a
        // double-byte character (code page 936 trail bytes reach down to 0x40). Ending a run
        // too early only splits a conversion; iconv reports a cut character as EINVAL. Short
        // ASCII gaps (the spaces and digits inside Chinese titles) go to iconv with the text
        // around them, which converts them unchanged: one call instead of several.
        std::size_t k = j;
        while (true) {
            k = nonAsciiRunEnd(text, k);
            if (k < n && static_cast<unsigned char>(text[k]) >= 0x40) {
                ++k;  // maybe the second byte of the character before it
                if (k < n && !isAscii(static_cast<unsigned char>(text[k]))) {
                    continue;
                }
            }
            if (k == n) {
                break;
            }
            const std::size_t gapEnd = asciiRunEnd(text, k);
            if (gapEnd == n || gapEnd - k > kShortAsciiGap) {
                break;
            }
            k = gapEnd;
        }
        convertAll(cd.get(), text.substr(j, k - j), out, mend);
        i = k;
    }
    return out;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t prefix = utf8InvalidLength(text);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return (lead >= 0xC2 && lead <= 0xF4 && prefix == need) ? need : 0;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    text = upToZero(text);
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i = asciiRunEnd(text, i);
        if (i == text.size()) {
            break;
        }
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len != 0) {
            i += len;
            continue;
        }
        if (out.empty()) {
            out.reserve(text.size() + 16);
        }
        out.append(text, copied, i - copied).append(kReplacementUtf8);
        i += utf8InvalidLength(text.substr(i));
        copied = i;
    }
    if (copied == 0) {
        return std::string(text);
    }
    return out.append(text, copied, std::string_view::npos);
}

std::u16string toUtf16(std::string_view text, unsigned codePage, bool useCodePage) {
    text = upToZero(text);
    if (text.empty()) {
        return {};
    }
    const std::string from = useCodePage ? iconvName(codePage) : std::string(kUtf8);
    IconvHandle cd(kUtf16, from.c_str());
    if (!cd.valid()) {
        return {};
    }
    const bool utf8 = from == kUtf8;
    std::string bytes;
    bytes.reserve(text.size() * 2);
    convertAll(cd.get(), text, bytes, [utf8](std::string_view at, std::string& out) {
        out.append(reinterpret_cast<const char*>(&kReplacement), 2);
        return utf8 ? utf8InvalidLength(at) : 1;
    });
    return bytesToUtf16(bytes);
}

std::string fromUtf16(std::u16string_view text, unsigned codePage, bool useCodePage) {
    const std::size_t zero = text.find(u'\0');
    if (zero != std::u16string_view::npos) {
        text = text.substr(0, zero);
    }
    if (text.empty()) {
        return {};
    }
    const std::string to = iconvName(useCodePage ? codePage : kCodePageAnsi);
    IconvHandle cd(to.c_str(), kUtf16);
    if (!cd.valid()) {
        return {};
    }
    std::string out;
    out.reserve(text.size() * 2);
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    convertAll(cd.get(), bytes, out, [](std::string_view at, std::string& o) -> std::size_t {
        o.push_back('?');
        // A surrogate pair is one character: one "?" for both units.
        if (at.size() >= 4) {
            char16_t first = 0;
            char16_t second = 0;
            std::memcpy(&first, at.data(), 2);
            std::memcpy(&second, at.data() + 2, 2);
            if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) {
                return 4;
            }
        }
        return 2;
    });
    return out;
}

std::string utf8ToCp936(std::string_view text) {
    const IconvHandle cd("CP936", kUtf8);
    return convertAsciiSuperset(text, cd, [](std::string_view at, std::string& out) {
        // Either a well-formed character that code page 936 lacks, or ill-formed UTF-8:
        // one "?" either way, as U+FFFD has no code page 936 form either.
        out.push_back('?');
        const std::size_t len = utf8SequenceLength(at);
        return len != 0 ? len : utf8InvalidLength(at);
    });
}

std::string cp936ToUtf8(std::string_view text) {
    return Cp936Decoder().toUtf8(text);
}

struct Cp936Decoder::Converter {
    IconvHandle cd{kUtf8, "CP936"};
};

Cp936Decoder::Cp936Decoder() : m_converter(std::make_unique<Converter>()) {}
Cp936Decoder::~Cp936Decoder() = default;

std::string Cp936Decoder::toUtf8(std::string_view text) {
    // Only a text that is not all ASCII needs the converter.
    text = upToZero(text);
    if (asciiRunEnd(text, 0) == text.size()) {
        return std::string(text);
    }
    return convertAsciiSuperset(text, m_converter->cd, [](std::string_view, std::string& out) {
        out.append(kReplacementUtf8);
        return std::size_t{1};
    });
}

}  // namespace varnook::frame
