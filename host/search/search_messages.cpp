#include "host/search/search_messages.h"

namespace varnook {
std::string progressMessage(int unfinishedCount) {
    return "还剩" + std::to_string(unfinishedCount) + "个引擎没有完成";
}

std::string completionMessage() {
    return std::string("已经全部完成,谢谢您的使用") + " Varnook 用户交流群欢迎您的意见和建议";
}

std::string engineFailureLine(const std::string& engineName) {
    return engineName + " 引擎出错";
}

std::string engineFailureMessage(const std::string& engineName) {
    return engineFailureLine(engineName) + "\r\n发生错误,请加入QQ群咨询:" + kSupportContact;
}

}  // namespace varnook
