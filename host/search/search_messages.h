#pragma once

#include <string>
#include <string_view>

namespace varnook {

// The coordinator's texts for the user, in UTF-8, through the translation system
// (host/text/ui_text.h): the Chinese texts below, or their translation.

// Find was given an empty keyword (a keyword of blanks is not empty): "关键字不能为空".
std::string emptyKeywordMessage();

// The command line's line for a keyword that no chosen engine can take, naming the character
// (describeUnsendable), after the name the program was called by:
// "varnook: the keyword holds a character that cannot be sent: U+D55C".
std::string unsendableKeywordLine(std::string_view program, const std::string& character);

// Where users get help: the support group named in the failure report, the completion message
// and the window's own texts ("Varnook 用户交流群").
std::string supportContact();

// Caption of an engine failure report: "提示".
std::string engineFailureCaption();

// "还剩<count>个引擎没有完成"
std::string progressMessage(int unfinishedCount);

// Shown once every engine of a search has finished; begins with "已经全部完成,谢谢您的使用".
std::string completionMessage();

// Shown instead of completionMessage when engines failed, with their count and the reason most
// of them share (SearchTally::commonReason, untranslated), with its hint:
// "21 个引擎失败：无法解析主机名（网络不通？）".
std::string failedCompletionMessage(int failedCount, std::string_view commonReason);

// "<name> 引擎出错\r\n发生错误,请加入QQ群咨询:<contact>"
std::string engineFailureMessage(const std::string& engineName);

// The first line of engineFailureMessage: "<name> 引擎出错".
std::string engineFailureLine(const std::string& engineName);

}  // namespace varnook
