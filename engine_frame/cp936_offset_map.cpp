#include "engine_frame/cp936_offset_map.h"

#include <algorithm>

#include "engine_frame/ascii_run.h"

namespace varnook::frame {
namespace {

// UTF-8 bytes walked between two remembered places.
constexpr std::size_t kMarkStep = 4096;

std::size_t utf8Length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool isReplacementAt(std::string_view utf8, std::size_t u) {
    return u + 3 <= utf8.size() && utf8[u] == '\xEF' && utf8[u + 1] == '\xBF' &&
           utf8[u + 2] == '\xBD';
}

}  // namespace

Cp936OffsetMap::Cp936OffsetMap(std::string_view cp936, std::string_view utf8)
    : m_cp936(cp936), m_utf8(utf8) {
    m_marks.push_back(m_at);
}

std::size_t Cp936OffsetMap::toCp936(std::size_t utf8Offset) {
    if (utf8Offset < m_at.utf8) {
        const auto mark = std::upper_bound(
            m_marks.begin(), m_marks.end(), utf8Offset,
            [](std::size_t offset, const Place& place) { return offset < place.utf8; });
        m_at = *(mark - 1);
    }
    walkTo(utf8Offset);
    return m_at.cp936;
}

void Cp936OffsetMap::walkTo(std::size_t utf8Offset) {
    const std::size_t target = std::min(utf8Offset, m_utf8.size());
    std::size_t u = m_at.utf8;
    std::size_t c = m_at.cp936;
    while (u < target) {
        if (c == m_cp936.size()) {
            m_valid = false;
            break;
        }
        // ASCII is copied as it is, so a run of it is as long in both texts.
        // Scanning stops at the target: the next offsets asked for are often in the same run.
        const std::size_t ascii =
            asciiRunEnd(m_cp936.substr(0, std::min(m_cp936.size(), c + (target - u))), c) - c;
        if (ascii > 0) {
            u += ascii;
            c += ascii;
        } else {
            const auto lead = static_cast<unsigned char>(m_utf8[u]);
            if (lead < 0x80) {
                m_valid = false;
                break;
            }
            const auto first = static_cast<unsigned char>(m_cp936[c]);
            c += (first == 0x80 || isReplacementAt(m_utf8, u)) ? 1 : 2;
            u += utf8Length(lead);
            c = std::min(c, m_cp936.size());
            // Chinese text comes in runs of characters of two bytes here and three in UTF-8.
            while (u + 3 <= target && c + 2 <= m_cp936.size() &&
                   static_cast<unsigned char>(m_cp936[c]) > 0x80 &&
                   (static_cast<unsigned char>(m_utf8[u]) & 0xF0) == 0xE0 &&
                   !isReplacementAt(m_utf8, u)) {
                u += 3;
                c += 2;
            }
        }
        if (u >= m_marks.back().utf8 + kMarkStep) {
            m_marks.push_back({u, c});
        }
    }
    m_at = {u, c};
}

}  // namespace varnook::frame
