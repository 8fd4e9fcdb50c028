#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace varnook::fuzz {

// Splits a fuzzer's input into pieces: each piece but the last ends at a zero byte, so a
// seed file reads as "piece\0piece\0rest".
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    std::string_view next() {
        const std::size_t zero = m_rest.find('\0');
        if (zero == std::string_view::npos) {
            return std::exchange(m_rest, std::string_view());
        }
        const std::string_view piece = m_rest.substr(0, zero);
        m_rest.remove_prefix(zero + 1);
        return piece;
    }

    // A small number taken from the next byte (0 when the input is used up).
    int nextByte() {
        if (m_rest.empty()) {
            return 0;
        }
        const int value = static_cast<unsigned char>(m_rest.front());
        m_rest.remove_prefix(1);
        return value;
    }

    std::string_view rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

}  // namespace varnook::fuzz
