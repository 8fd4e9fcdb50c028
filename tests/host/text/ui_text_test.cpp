/*
 * Tests three parts of the host's interface text. fillText puts numbered %N placeholders in place,
 * uiText asks an installed translator and falls back to the source string, and chooseUiLanguage
 * picks Chinese or English from locale variables. The translator test clears its translator again
 * at its end.
 */
#include "host/text/ui_text.h"

#include <gtest/gtest.h>

#include <string>

#include "host/text/ui_language.h"

namespace varnook {
namespace {

TEST(UiText, FillTextPlacesEachArgumentByItsNumber) {
    const struct {
        const char* pattern;
        std::initializer_list<std::string_view> args;
        const char* expected;
    } cases[] = {
        {"还剩%1个引擎没有完成", {"3"}, "还剩3个引擎没有完成"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1 and %1", {"x"}, "x and x"},
        {"%3 has no argument", {"a"}, "%3 has no argument"},
        {"100% sure, %", {"a"}, "100% sure, %"},
        {"%1", {"%2"}, "%2"},  // an argument's own text is never filled in again
        {"", {}, ""},
    };
    // As the cases show, %1 is the first argument, and a number without an argument or a % without
    // a number stays as written. Filling is a single pass, so a "%2" that comes from an argument
    // is not replaced again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(fillText(c.pattern, c.args), c.expected);
    }
}

// Without a translator the source text is the text; an installed one decides, and what it
// does not know stays the source text.
TEST(UiText, InstalledTranslatorDecidesUntilItIsRemoved) {
    // No translator is expected to be installed at this point, so the source text comes back
    // unchanged.
    EXPECT_EQ(uiText("Search", "提示"), "提示");
    // This translator knows only the pair Search/提示. Its empty answer for any other pair makes
    // uiText return the source text, as the next two checks show.
    setUiTextTranslator([](const char* context, const char* source) {
        return std::string(context) == "Search" && std::string(source) == "提示" ? "Notice" : "";
    });
    EXPECT_EQ(uiText("Search", "提示"), "Notice");
    EXPECT_EQ(uiText("Window", "提示"), "提示");
    EXPECT_EQ(uiText("Search", "查找"), "查找");
    // An empty function removes the translator, and source texts are returned again.
    setUiTextTranslator({});
    EXPECT_EQ(uiText("Search", "提示"), "提示");
}

TEST(UiLanguage, ChineseForChineseAndForNoLanguageEnglishForTheRest) {
    const auto chinese = UiLanguage::Chinese;
    const auto english = UiLanguage::English;
    const struct {
        const char* name;
        LocaleVariables variables;
        UiLanguage expected;
    } cases[] = {
        {"nothing set", {}, chinese},
        {"C.UTF-8", {"", "", "C.UTF-8", ""}, chinese},
        {"POSIX", {"", "", "POSIX", ""}, chinese},
        {"Chinese", {"", "", "zh_CN.UTF-8", ""}, chinese},
        {"Taiwan", {"", "", "zh_TW.UTF-8", ""}, chinese},
        {"English", {"", "", "en_US.UTF-8", ""}, english},
        {"German", {"", "", "de_DE.UTF-8", ""}, english},
        {"LC_ALL wins", {"C.UTF-8", "", "en_US.UTF-8", ""}, chinese},
        {"LC_ALL English", {"en_GB.UTF-8", "", "zh_CN.UTF-8", ""}, english},
        {"LC_MESSAGES before LANG", {"", "zh_CN.UTF-8", "en_US.UTF-8", ""}, chinese},
        {"LANGUAGE ignored under C", {"", "", "C.UTF-8", "en"}, chinese},
        {"LANGUAGE first", {"", "", "en_US.UTF-8", "zh_CN:en"}, chinese},
        {"LANGUAGE skips others", {"", "", "zh_CN.UTF-8", "fr:de:en:zh"}, english},
        {"LANGUAGE of others only", {"", "", "zh_CN.UTF-8", "fr:de"}, english},
        {"modifier", {"", "", "en@quot", ""}, english},
    };
    // The cases give this order. LC_ALL, then LC_MESSAGES, then LANG decide the locale, and a C or
    // POSIX locale, or none at all, gives Chinese. Only under another locale is the
    // colon-separated LANGUAGE list read, and its first Chinese or English entry decides. A
    // LANGUAGE holding only other languages gives English.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseUiLanguage(c.variables), c.expected);
    }
}

}  // namespace
}  // namespace varnook
