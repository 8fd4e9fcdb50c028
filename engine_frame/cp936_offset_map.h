#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace varnook::frame {

// Maps byte offsets in the UTF-8 form of a code page 936 text back to byte offsets in the
// text itself, for code that searches the UTF-8 form but answers in code page 936.
//
// The UTF-8 form must be cp936ToUtf8 of the text: every character of the text became one
// character of it, an ASCII byte itself, "\x80" the euro sign, any other valid character two
// bytes, and each byte that is not code page 936 one U+FFFD. The map walks both texts side by
// side as far as it is asked, ASCII eight bytes at a time, and remembers a place every few
// kilobytes: offsets asked for in increasing order cost one pass over the texts in all, and
// an earlier offset costs a short walk from the place before it. Nothing is allocated per
// character. The map refers to both texts, which must outlive it, and belongs to one thread.
class Cp936OffsetMap {
public:
    Cp936OffsetMap(std::string_view cp936, std::string_view utf8);

    // The offset in the code page 936 text of the character that starts at `utf8Offset`
    // (which must be a character boundary of the UTF-8 form, or its end).
    std::size_t toCp936(std::size_t utf8Offset);

    // False once a walk found that `utf8` is not the UTF-8 form of `cp936`; the answers
    // given are then meaningless.
    bool valid() const { return m_valid; }

private:
    struct Place {
        std::size_t utf8;
        std::size_t cp936;
    };
    void walkTo(std::size_t utf8Offset);

    std::string_view m_cp936;
    std::string_view m_utf8;
    Place m_at{0, 0};
    std::vector<Place> m_marks;  // increasing, the first at the start of both texts
    bool m_valid = true;
};

}  // namespace varnook::frame
