#include "engines/music_search/music_search_engine.h"

#include <utility>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"
#include "engines/music_search/http_request_client.h"

namespace varnook::engines {
namespace {

using frame::findText;
using frame::kNotFound;
using frame::TextPos;

// The service answers in UTF-8 when asked with utf8=1; `w` is the keyword and stays last.
constexpr std::string_view kSearchPath =
    "/fcgi-bin/multiple_music_search.fcg?p=1&catZhida=1&lossless=0&t=100&utf8=1&w=";
constexpr std::string_view kSongPagePath = "/i/song.html?songid=";
constexpr std::string_view kSongPageSource = "&source=qq";

constexpr std::string_view kSongListStart = "<ol id=\"divsonglist\" >";
constexpr std::string_view kSongListEnd = "<div id=\"pager\" style=\"display:none;\">";
constexpr std::string_view kSongSeparator = "</li>";
constexpr std::string_view kSongIdStart = "mid=\"";
constexpr std::string_view kSingerBlockStart =
    "<div class=\"singer_name\"> <span class=\"txt\">  <a";
constexpr std::string_view kAlbumBlockStart = "<div class=\"album_name\"><a";
constexpr std::string_view kAlbumBlockEnd = "</a></div>";
constexpr std::string_view kNameStart = "title=\"";
constexpr std::string_view kValueEnd = "\"";

constexpr std::string_view kMissingName = "\xCE\xDE";                            // 无
constexpr std::string_view kUnknownSinger = "\xCE\xB4\xD6\xAA\xB8\xE8\xCA\xD6";  // 未知歌手
constexpr std::string_view kUnknownAlbum = "\xCE\xB4\xD6\xAA\xD7\xA8\xBC\xAD";   // 未知专辑
constexpr std::string_view kTitleOpen = "\xA1\xB6";                              // 《
constexpr std::string_view kTitleSinger = "\xA1\xB7,\xD1\xDD\xB3\xAA\xD5\xDF:";  // 》,演唱者:
constexpr std::string_view kTitleAlbum = ",\xC0\xB4\xD7\xD4\xD7\xA8\xBC\xAD:";   // ,来自专辑:

bool isPunctuation(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

void appendPercent(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The song list split at every separator. The text after the last separator counts only when
// it is not empty.
std::vector<std::string_view> splitSongs(std::string_view list) {
    std::vector<std::string_view> pieces;
    TextPos from = 1;
    TextPos at = kNotFound;
    while ((at = findText(list, kSongSeparator, from)) != kNotFound) {
        pieces.push_back(
            list.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(at - from)));
        from = at + static_cast<TextPos>(kSongSeparator.size());
    }
    if (static_cast<std::size_t>(from - 1) < list.size()) {
        pieces.push_back(list.substr(static_cast<std::size_t>(from - 1)));
    }
    return pieces;
}

std::string nameOr(std::string name, std::string_view fallback) {
    if (name.empty() || name == kMissingName) {
        return std::string(fallback);
    }
    return name;
}

}  // namespace

MusicSearchEngine::MusicSearchEngine(MusicSearchEndpoints endpoints)
    : m_endpoints(std::move(endpoints)) {}

std::string MusicSearchEngine::encodeKeyword(std::string_view keyword) {
    std::string out;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const auto c = static_cast<unsigned char>(keyword[i]);
        if (c >= 0x80) {
            // A double-byte character (only its lead byte when the keyword ends there).
            const std::size_t length = i + 1 < keyword.size() ? 2 : 1;
            for (const char byte : frame::cp936ToUtf8(keyword.substr(i, length))) {
                if (byte != '\0') {
                    appendPercent(out, static_cast<unsigned char>(byte));
                }
            }
            i += length - 1;
        } else if (isPunctuation(c) || c == '\t' || c == '\n' || c == '\r') {
            appendPercent(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string MusicSearchEngine::textBetween(std::string_view text, std::string_view start,
                                           std::string_view end) {
    if (end.empty()) {
        const TextPos at = findText(text, start);
        if (at == kNotFound) {
            return {};
        }
        return std::string(text.substr(static_cast<std::size_t>(at - 1) + start.size()));
    }
    if (start.empty()) {
        const TextPos at = findText(text, end);
        if (at == kNotFound) {
            return {};
        }
        return std::string(text.substr(0, static_cast<std::size_t>(at - 1)));
    }
    const TextPos at = findText(text, start);
    if (at == kNotFound) {
        return {};
    }
    const std::string_view rest = text.substr(static_cast<std::size_t>(at - 1) + start.size());
    const TextPos stop = findText(rest, end);
    if (stop == kNotFound) {
        return {};
    }
    return std::string(rest.substr(0, static_cast<std::size_t>(stop - 1)));
}

std::int32_t MusicSearchEngine::search(const std::string& keyword,
                                       frame::ResultStore& store) const {
    store.clear();
    frame::noteForHost(frame::NoteKind::Site, m_endpoints.searchHost);

    const std::string url =
        "http://" + m_endpoints.searchHost + std::string(kSearchPath) + encodeKeyword(keyword);
    // The request asks for UTF-8, and the titles are code page 936 throughout, so the answer
    // is converted, whatever it holds: taken as it came, one stray byte would have the text
    // search read the UTF-8 as double-byte characters, step over closing quotes and cut the
    // names wrong. What is not UTF-8 becomes "?", the replacement character having no code page
    // 936 form.
    const std::string page = frame::utf8ToCp936(HttpRequestClient().request(url));

    const std::string list = textBetween(page, kSongListStart, kSongListEnd);
    std::vector<std::string_view> pieces = splitSongs(list);
    // On a real page the last piece is the end of the list after the last song.
    if (!pieces.empty()) {
        pieces.pop_back();
    }

    for (const std::string_view piece : pieces) {
        const std::string songId = textBetween(piece, kSongIdStart, kValueEnd);
        // The singer block runs to the end of the piece: without a name of its own, the
        // singer is the next name after it (the album's, on a real page).
        const std::string singerBlock = textBetween(piece, kSingerBlockStart, {});
        const std::string singer =
            nameOr(textBetween(singerBlock, kNameStart, kValueEnd), kUnknownSinger);
        const std::string albumBlock = textBetween(piece, kAlbumBlockStart, kAlbumBlockEnd);
        const std::string album =
            nameOr(textBetween(albumBlock, kNameStart, kValueEnd), kUnknownAlbum);
        if (songId.empty()) {
            continue;
        }
        std::string title;
        title.append(kTitleOpen).append(keyword).append(kTitleSinger);
        title.append(singer).append(kTitleAlbum).append(album);
        store.appendTitle(title);
        store.appendAddress("http://" + m_endpoints.songPageHost + std::string(kSongPagePath) +
                            songId + std::string(kSongPageSource));
    }
    return 1;
}

}  // namespace varnook::engines
