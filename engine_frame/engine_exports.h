#pragma once

// The plug-in contract: every engine library exports exactly these four C functions.
//
//   int32_t Search(const char* keyword)      keyword in code page 936, null = empty text;
//                                            non-zero when the results may be read
//   int32_t GetSize(void)                    number of results (length of the title list)
//   const char* GetData(int32_t i, int32_t which)
//                                            which 0 = title, 1 = address, other = "错误";
//                                            null for an empty field or an index outside the
//                                            list; the text stays valid until the next GetData
//                                            call of the same plug-in and is never freed by
//                                            the caller
//   int32_t IsWeb(void)                      0: addresses are plain addresses to open;
//                                            non-zero: addresses are page text
//
// An engine kind supplies only its search routine and its IsWeb constant:
//
//   VARNOOK_ENGINE_EXPORTS(0, &mySearchRoutine)
//
// The store and the returned-text slot are process-wide state of each library: the frame is
// linked statically, with hidden visibility, into every plug-in, so no two plug-ins share them.

#include <cstdint>
#include <string>

#include "engine_frame/result_store.h"

#define VARNOOK_EXPORT extern "C" __attribute__((visibility("default")))

namespace varnook::frame {

// Runs inside Search on the plug-in's own copy of the keyword; returns what Search returns.
using SearchRoutine = std::int32_t (*)(const std::string& keyword, ResultStore& store);

// The library's one result store.
ResultStore& pluginResultStore();

// The bodies of the exports. None of them lets an exception out.
std::int32_t runSearch(const char* keyword, SearchRoutine routine) noexcept;
std::int32_t resultCount() noexcept;
const char* resultText(std::int32_t index, std::int32_t which) noexcept;

}  // namespace varnook::frame

#define VARNOOK_ENGINE_SEARCH_EXPORT(routine)                   \
    VARNOOK_EXPORT std::int32_t Search(const char* keyword) {   \
        return ::varnook::frame::runSearch(keyword, (routine)); \
    }
#define VARNOOK_ENGINE_GETSIZE_EXPORT()         \
    VARNOOK_EXPORT std::int32_t GetSize() {     \
        return ::varnook::frame::resultCount(); \
    }
#define VARNOOK_ENGINE_GETDATA_EXPORT()                                          \
    VARNOOK_EXPORT const char* GetData(std::int32_t index, std::int32_t which) { \
        return ::varnook::frame::resultText(index, which);                       \
    }
#define VARNOOK_ENGINE_ISWEB_EXPORT(value) \
    VARNOOK_EXPORT std::int32_t IsWeb() {  \
        return (value);                    \
    }

#define VARNOOK_ENGINE_EXPORTS(isWebValue, routine) \
    VARNOOK_ENGINE_SEARCH_EXPORT(routine)           \
    VARNOOK_ENGINE_GETSIZE_EXPORT()                 \
    VARNOOK_ENGINE_GETDATA_EXPORT()                 \
    VARNOOK_ENGINE_ISWEB_EXPORT(isWebValue)
