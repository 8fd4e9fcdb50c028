#pragma once

#include <string>

namespace varnook {

// The language of the window and the messages. The program's texts are written in Chinese
// (as specified) and translated to English; Chinese stays for a Chinese locale and for the
// C/POSIX locale, which names no language, so scripts and tests that run under C.UTF-8 keep
// the texts they know. Any other language gets English.
enum class UiLanguage { Chinese, English };

// The locale variables as the environment holds them (empty when unset).
struct LocaleVariables {
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lang;        // LANG
    std::string language;    // LANGUAGE: a GNU list of preferred languages, "en_GB:de"
};

// As gettext chooses: the first set of LC_ALL, LC_MESSAGES and LANG is the messages locale;
// when that is C or POSIX (or nothing), no language is named and LANGUAGE is ignored.
// Otherwise the first entry of LANGUAGE (or the locale itself) that is Chinese or English
// decides; a list of other languages alone gets English.
UiLanguage chooseUiLanguage(const LocaleVariables& variables);

LocaleVariables localeVariablesFromEnvironment();

}  // namespace varnook
