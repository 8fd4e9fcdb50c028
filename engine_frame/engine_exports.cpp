#include "engine_frame/engine_exports.h"

#include <limits>

#include "engine_frame/finish_request.h"

namespace varnook::frame {
namespace {

// "错误" in code page 936: the answer to a field selector other than 0 and 1.
constexpr const char kWrongField[] = "\xB4\xED\xCE\xF3";

// The copy that the last GetData handed out. Empty when the library is loaded.
std::string& returnedTextSlot() {
    static std::string slot;
    return slot;
}

}  // namespace

ResultStore& pluginResultStore() {
    static ResultStore store;
    return store;
}

std::int32_t runSearch(const char* keyword, SearchRoutine routine) noexcept {
    try {
        const std::string copy = keyword ? keyword : "";
        const std::int32_t result = routine(copy, pluginResultStore());
        // A routine reads the page that a finish cut short as a page that failed, and may
        // answer 0 for it: what it found before is still the run's to send.
        return finishRequested() ? 1 : result;
    } catch (...) {
        // Nothing crosses the plug-in boundary; a failed search is the result 0.
        return 0;
    }
}

std::int32_t resultCount() noexcept {
    const std::size_t n = pluginResultStore().size();
    // The count is a 32-bit integer; a store past that reports what the contract can carry.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(n);
}

const char* resultText(std::int32_t index, std::int32_t which) noexcept {
    std::string& slot = returnedTextSlot();
    const char* stored = pluginResultStore().fieldText(index, which, kWrongField);
    if (stored == nullptr || stored == kWrongField) {
        slot.clear();
        return stored;
    }
    // A copy, so that the text outlives whatever the plug-in does to its store before the next
    // GetData.
    try {
        slot = stored;
    } catch (...) {
        slot.clear();
        return nullptr;
    }
    return slot.c_str();
}

}  // namespace varnook::frame
