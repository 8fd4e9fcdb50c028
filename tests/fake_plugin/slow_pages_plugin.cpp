// A paging engine on the frame for the tests of finishing a run: it reads page after page, as
// the site searches do, from <VARNOOK_FAKE_PAGE_URL>?q=<keyword>&p=<n> through the frame's
// PageFetcher, one row for each line "<title> <address>" of a page, at most 100 pages. An
// empty page (or one that could not be fetched) ends the search with Search answering 0, as
// a site search answers for a page that failed; so only the frame's finish makes the rows of
// the pages before reach the host. A line "last" ends the search, with its rows. It names its
// site first, as the site searches do.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine_frame/engine_exports.h"
#include "engine_frame/page_fetcher.h"
#include "engine_frame/run_notes.h"

namespace {

constexpr int kMaxPages = 100;

std::int32_t pagingSearch(const std::string& keyword, varnook::frame::ResultStore& store) {
    const char* base = std::getenv("VARNOOK_FAKE_PAGE_URL");
    if (base == nullptr) {
        return 0;
    }
    varnook::frame::noteForHost(varnook::frame::NoteKind::Site, "slow.invalid");
    for (int page = 0; page < kMaxPages; ++page) {
        const std::string text = varnook::frame::PageFetcher::fetchPageText(
            std::string(base) + "?q=" + keyword + "&p=" + std::to_string(page));
        if (text.empty()) {
            return 0;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string line = text.substr(start, end - start);
            if (line == "last") {
                return 1;
            }
            const std::size_t space = line.rfind(' ');
            if (space != std::string::npos) {
                store.appendTitle(line.substr(0, space));
                store.appendAddress(line.substr(space + 1));
            }
            start = end + 1;
        }
    }
    return 1;
}

}  // namespace

VARNOOK_ENGINE_EXPORTS(0, &pagingSearch)
