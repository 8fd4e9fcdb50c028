// A stand-in engine for tests: one source, its behaviour chosen by compile definitions.
//
//   FAKE_TAG            text put into every title and address (default "fake")
//   FAKE_ROWS           number of results (default 3)
//   FAKE_ISWEB          what IsWeb returns (default 0)
//   FAKE_SEARCH_RESULT  what Search returns (default 1)
//   FAKE_MISSING_ISWEB  leave the IsWeb export out
//   FAKE_CRASH_IN_SEARCH  Search dies of a segmentation fault
//
// Result i has the title "<tag> <keyword> <i>" and the address "http://<tag>.invalid/<i>".
#include <csignal>
#include <string>

#include "engine_frame/engine_exports.h"

#ifndef FAKE_TAG
#define FAKE_TAG "fake"
#endif
#ifndef FAKE_ROWS
#define FAKE_ROWS 3
#endif
#ifndef FAKE_ISWEB
#define FAKE_ISWEB 0
#endif
#ifndef FAKE_SEARCH_RESULT
#define FAKE_SEARCH_RESULT 1
#endif

namespace {

std::int32_t fakeSearch(const std::string& keyword, varnook::frame::ResultStore& store)
{
#ifdef FAKE_CRASH_IN_SEARCH
    std::raise(SIGSEGV);
#endif
    store.clear();
    for (int i = 0; i < FAKE_ROWS; ++i) {
        store.appendTitle(std::string(FAKE_TAG) + " " + keyword + " " + std::to_string(i));
        store.appendAddress(std::string("http://") + FAKE_TAG + ".invalid/" + std::to_string(i));
    }
    return FAKE_SEARCH_RESULT;
}

}  // namespace

VARNOOK_ENGINE_SEARCH_EXPORT(&fakeSearch)
VARNOOK_ENGINE_GETSIZE_EXPORT()
VARNOOK_ENGINE_GETDATA_EXPORT()
#ifndef FAKE_MISSING_ISWEB
VARNOOK_ENGINE_ISWEB_EXPORT(FAKE_ISWEB)
#endif
