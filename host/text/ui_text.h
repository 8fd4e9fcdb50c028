#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace varnook {

// The user-facing texts of the code that knows nothing of Qt (the search, the registry, the
// command line) go through Qt's translation system all the same: each is written in the
// source as uiText("Context", "source text"), which lupdate collects like
// QCoreApplication::translate (the build passes it "-tr-function-alias translate+=uiText"),
// and the program's main installs the translator that looks the text up
// (host/translation/program_translations.h). Without one, the source text is the text: the
// specified Chinese texts, or English where the program wrote English.
//
// `context` and `source` are UTF-8 literals; the result is UTF-8.
std::string uiText(const char* context, const char* source);

// Looks up a text: (context, source) to its translation, empty when there is none.
using UiTextTranslator = std::function<std::string(const char* context, const char* source)>;

// Installs `translator` for every later uiText (an empty one goes back to the source texts).
// This is the process's one piece of global state, as a locale is: set once by main before
// any other thread exists, and by tests around what they check.
void setUiTextTranslator(UiTextTranslator translator);

// `pattern` with %1 .. %9 replaced by `args` in order (as QString::arg numbers them); a
// number without its argument, and any other %, stays as it is. Translations may move the
// numbers about, so each argument is placed by its number, not its order in the text.
std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace varnook
