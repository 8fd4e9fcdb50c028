/*
 * Keeps one process-wide translator in a function-local static, which uiText consults before
 * falling back to the source text, and fills numbered placeholders into the resulting patterns.
 */
#include "host/text/ui_text.h"

#include <utility>
#include <vector>

namespace varnook {
namespace {

UiTextTranslator& installedTranslator() {
    static UiTextTranslator translator;
    return translator;
}

}  // namespace

std::string uiText(const char* context, const char* source) {
    if (const UiTextTranslator& translator = installedTranslator()) {
        std::string translated = translator(context, source);
        // An empty translation counts as none, so the source literal is returned instead.
        if (!translated.empty()) {
            return translated;
        }
    }
    return source;
}

void setUiTextTranslator(UiTextTranslator translator) {
    installedTranslator() = std::move(translator);
}

std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            // %1 maps to index 0. A digit beyond the arguments, such as %3 with two arguments,
            // fails the check, so the % and then the digit are copied as they are.
            const auto number = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (number < values.size()) {
                text += values[number];
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

}  // namespace varnook
