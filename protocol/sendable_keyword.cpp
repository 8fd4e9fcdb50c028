/*
 * Decides whether a UTF-8 keyword reaches an engine unchanged and, if not, finds the first
 * character at fault. A quick check converts the whole keyword once. Only when that fails does a
 * byte walk look for a zero byte, a byte that starts no well-formed sequence, or, for CP936, a
 * sequence that converts to "?". The other functions map encodings to their names and format the
 * culprit.
 */
#include "protocol/sendable_keyword.h"

#include <algorithm>
#include <cstdio>

#include "engine_frame/code_page.h"

namespace varnook {
namespace {

// `sequence` is one well-formed UTF-8 sequence.
char32_t decodeUtf8(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return lead;
    }
    // The lead byte keeps 7 minus length bits: for E4 B8 AD the mask is 0x0F, giving 0x4, then
    // 0x138, then 0x4E2D.
    const unsigned leadBits = 0x7Fu >> sequence.size();
    char32_t value = lead & leadBits;
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return value;
}

// The usual keyword needs one conversion: it converts without a "?" of the conversion's own.
bool convertsWhole(std::string_view keyword) {
    if (keyword.find('\0') != std::string_view::npos || !frame::isValidUtf8(keyword)) {
        return false;
    }
    const std::string converted = frame::utf8ToCp936(keyword);
    // A typed "?" stays one "?", so any extra "?" after conversion comes from a character CP936
    // lacks.
    return std::count(converted.begin(), converted.end(), '?') ==
           std::count(keyword.begin(), keyword.end(), '?');
}

}  // namespace

std::optional<UnsendableCharacter> firstUnsendableCharacter(std::string_view keyword,
                                                            KeywordEncoding encoding) {
    const bool cp936 = encoding == KeywordEncoding::Cp936;
    if (cp936 ? convertsWhole(keyword)
              : keyword.find('\0') == std::string_view::npos && frame::isValidUtf8(keyword)) {
        return std::nullopt;
    }
    std::size_t i = 0;
    while (i < keyword.size()) {
        const auto byte = static_cast<unsigned char>(keyword[i]);
        // A zero byte would end the engine's text early; it is reported as U+0000, not as a stray
        // byte.
        if (byte == 0) {
            return UnsendableCharacter{0, false};
        }
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // Length 0 means no well-formed sequence starts here, e.g. a lone 0x80, so the byte itself
        // is reported.
        const std::size_t length = frame::utf8SequenceLength(keyword.substr(i));
        if (length == 0) {
            return UnsendableCharacter{byte, true};
        }
        const std::string_view sequence = keyword.substr(i, length);
        // Only the conversion's own "?" stands for a character it lacks: "?" is ASCII.
        if (cp936 && frame::utf8ToCp936(sequence) == "?") {
            return UnsendableCharacter{decodeUtf8(sequence), false};
        }
        // In UTF-8 every well-formed sequence is sendable, so the walk only steps past it.
        i += length;
    }
    return std::nullopt;
}

std::string keywordInEncoding(std::string_view keyword, KeywordEncoding encoding) {
    return encoding == KeywordEncoding::Cp936 ? frame::utf8ToCp936(keyword) : std::string(keyword);
}

std::string_view keywordEncodingName(KeywordEncoding encoding) {
    return encoding == KeywordEncoding::Cp936 ? "gbk" : "utf-8";
}

std::optional<KeywordEncoding> keywordEncodingNamed(std::string_view name) {
    // Any other name, including "GBK" in capitals, gives nothing.
    for (const KeywordEncoding encoding : {KeywordEncoding::Cp936, KeywordEncoding::Utf8}) {
        if (name == keywordEncodingName(encoding)) {
            return encoding;
        }
    }
    return std::nullopt;
}

std::string describeUnsendable(const UnsendableCharacter& character) {
    char text[32];
    if (character.strayByte) {
        // A stray byte prints as two hex digits, a character as at least four, e.g. U+00E9.
        std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(character.codePoint));
    } else {
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character.codePoint));
    }
    return text;
}

}  // namespace varnook
