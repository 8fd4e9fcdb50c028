#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace varnook::frame {

// The two forms texts take in an engine's process: code page 936, the form of the plug-in
// contract and of the plug-ins' pages, and UTF-8, the form of the host and of definitions.
enum class TextForm { Cp936, Utf8 };

// Code page numbers as the plug-in texts know them.
inline constexpr unsigned kCodePageAnsi = 0;  // the system's ANSI code page: 936 here
inline constexpr unsigned kCodePage936 = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Each conversion reads its input up to the first zero byte (or unit), converts all of it
// whatever its length, and never fails: input that is not well formed becomes U+FFFD, and a
// character that the target code page lacks becomes "?". Empty input gives empty output.

// `text` in `codePage` when `useCodePage` is set, in UTF-8 otherwise.
std::u16string toUtf16(std::string_view text, unsigned codePage, bool useCodePage);

// Into `codePage` when `useCodePage` is set, into the ANSI code page (936) otherwise.
std::string fromUtf16(std::u16string_view text, unsigned codePage, bool useCodePage);

// UTF-8 to code page 936: invalid UTF-8 and characters outside code page 936 become "?".
std::string utf8ToCp936(std::string_view text);

// Code page 936 to UTF-8: a byte sequence that is not code page 936 becomes U+FFFD.
std::string cp936ToUtf8(std::string_view text);

// cp936ToUtf8 for many texts in a row (every result of a run), with one converter for all.
class Cp936Decoder {
public:
    Cp936Decoder();
    ~Cp936Decoder();
    Cp936Decoder(const Cp936Decoder&) = delete;
    Cp936Decoder& operator=(const Cp936Decoder&) = delete;

    std::string toUtf8(std::string_view text);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
};

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when the text does
// not start with one (nothing, a stray byte, a truncated or over-long sequence).
std::size_t utf8SequenceLength(std::string_view text);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool isValidUtf8(std::string_view text);

// `text` up to its first zero byte, with each ill-formed piece of UTF-8 replaced by U+FFFD (one
// per maximal subpart, as Unicode counts them). Well-formed text comes back as it was.
std::string toValidUtf8(std::string_view text);

}  // namespace varnook::frame
