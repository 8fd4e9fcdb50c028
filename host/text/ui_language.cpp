/*
 * Picks the interface language from the locale variables. The messages locale decides whether any
 * language is named at all. If one is, the colon-separated LANGUAGE list, or the locale alone when
 * LANGUAGE is empty, is scanned for the first entry whose language part is Chinese or English.
 */
#include "host/text/ui_language.h"

#include <cstdlib>
#include <string_view>

namespace varnook {
namespace {

// The language part of a locale name: "zh" of "zh_CN.UTF-8", "en" of "en@quot".
std::string_view languageOf(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

bool namesNoLanguage(std::string_view locale) {
    const std::string_view language = languageOf(locale);
    return language.empty() || language == "C" || language == "POSIX";
}

// An unset variable reads as empty, the same as one set to nothing, so both fall through to the
// next variable.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

UiLanguage chooseUiLanguage(const LocaleVariables& variables) {
    const std::string& locale = !variables.lcAll.empty()        ? variables.lcAll
                                : !variables.lcMessages.empty() ? variables.lcMessages
                                                                : variables.lang;
    // A C, POSIX or empty messages locale keeps the Chinese source texts, whatever LANGUAGE says.
    if (namesNoLanguage(locale)) {
        return UiLanguage::Chinese;
    }
    std::string_view preferences =
        variables.language.empty() ? std::string_view(locale) : variables.language;
    while (!preferences.empty()) {
        const std::size_t colon = preferences.find(':');
        const std::string_view language = languageOf(preferences.substr(0, colon));
        if (language == "zh") {
            return UiLanguage::Chinese;
        }
        if (language == "en") {
            return UiLanguage::English;
        }
        // Example: with LANGUAGE "de:en_GB", "de" is skipped, then "en_GB" gives "en" and English.
        // A list holding neither runs out and ends on English.
        preferences =
            colon == std::string_view::npos ? std::string_view() : preferences.substr(colon + 1);
    }
    return UiLanguage::English;
}

LocaleVariables localeVariablesFromEnvironment() {
    return {variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"), variable("LANGUAGE")};
}

}  // namespace varnook
