/*
 * Builds each text for the user by looking up a fixed source text under a context ("Search" or
 * "CommandLine") with uiText, then putting the arguments in its %1 and %2 places with fillText.
 * completionMessage and engineFailureMessage both pull in supportContact, and engineFailureMessage
 * starts with engineFailureLine, so the first line of the failure report matches the short line
 * word for word.
 */
#include "host/search/search_messages.h"

#include "host/search/outcome_reasons.h"
#include "host/text/ui_text.h"

namespace varnook {

std::string emptyKeywordMessage() {
    return uiText("Search", "关键字不能为空");
}

std::string unsendableKeywordLine(std::string_view program, const std::string& character) {
    return std::string(program) + ": " +
           fillText(uiText("CommandLine", "the keyword holds a character that cannot be sent: %1"),
                    {character});
}

std::string supportContact() {
    return uiText("Search", "Varnook 用户交流群");
}

std::string engineFailureCaption() {
    return uiText("Search", "提示");
}

std::string progressMessage(int unfinishedCount) {
    return fillText(uiText("Search", "还剩%1个引擎没有完成"), {std::to_string(unfinishedCount)});
}

std::string completionMessage() {
    return fillText(uiText("Search", "已经全部完成,谢谢您的使用 %1欢迎您的意见和建议"),
                    {supportContact()});
}

// The reason is the translated reasonText followed by reasonHint for the same untranslated key. A
// count of 1 picks the text with the count written in; 21 fills %1 with "21" and %2 with the
// reason.
std::string failedCompletionMessage(int failedCount, std::string_view commonReason) {
    const std::string reason = reasonText(commonReason) + reasonHint(commonReason);
    // English counts one engine differently; Chinese words it the same.
    return failedCount == 1 ? fillText(uiText("Search", "1 个引擎失败：%1"), {reason})
                            : fillText(uiText("Search", "%1 个引擎失败：%2"),
                                       {std::to_string(failedCount), reason});
}

std::string engineFailureLine(const std::string& engineName) {
    return fillText(uiText("Search", "%1 引擎出错"), {engineName});
}

std::string engineFailureMessage(const std::string& engineName) {
    // The two lines are joined with "\r\n".
    return engineFailureLine(engineName) + "\r\n" +
           fillText(uiText("Search", "发生错误,请加入QQ群咨询:%1"), {supportContact()});
}

}  // namespace varnook
