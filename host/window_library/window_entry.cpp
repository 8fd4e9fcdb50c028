#include "host/window_library/window_entry.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/text/ui_language.h"
#include "host/text/ui_text.h"
#include "host/translation/program_translations.h"
#include "host/window/window_app.h"

namespace {

int runWindow(const VarnookWindowStart& start) {
    const std::string program = start.program != nullptr ? start.program : "varnook";
    std::vector<std::filesystem::path> engineFolders;
    engineFolders.reserve(start.engineFolderCount);
    for (size_t i = 0; i < start.engineFolderCount; ++i) {
        engineFolders.emplace_back(start.engineFolders[i]);
    }
    // The library's own: its copy of the core looks texts up through its own uiText hook,
    // which the program's translations, in the program's copy, do not reach.
    varnook::ProgramTranslations translations(start.language == VARNOOK_WINDOW_ENGLISH
                                                  ? varnook::UiLanguage::English
                                                  : varnook::UiLanguage::Chinese);
    return varnook::runWindowApp(start.argc, start.argv, program, engineFolders, translations);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int varnook_window_main_1(
    const VarnookWindowStart* start) {
    // Nothing is thrown across the C boundary: what escapes the window ends it here, named.
    std::string why;
    try {
        return runWindow(*start);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    std::cerr << (start->program != nullptr ? start->program : "varnook") << ": "
              << varnook::fillText(varnook::uiText("WindowLibrary", "the window failed: %1"),
                                   {why.empty() ? "?" : why})
              << '\n';
    return 1;
}

// The symbol's name is written twice, here and in the header for dlsym.
static_assert(std::string_view(VARNOOK_WINDOW_MAIN_SYMBOL) == "varnook_window_main_1");
static_assert(std::is_same_v<decltype(&varnook_window_main_1), VarnookWindowMain>);
