#include "host/search/outcome_reasons.h"

#include <array>

#include "host/text/ui_text.h"

namespace varnook {
namespace {

// Each text is a function, so that lupdate sees every uiText call with its literal and the
// lookup happens in the language of the moment.
struct KnownReason {
    std::string_view reason;
    std::string (*text)();
};

constexpr std::string_view kHostNotResolved = "host name not resolved";

// The frame's fetch failures (engine_frame/transport_failure.cpp), its notes, and the
// host's own reasons for a run that ended badly (engine_run.cpp, search_coordinator.cpp).
constexpr std::array kExact{
    KnownReason{kHostNotResolved, [] { return uiText("Outcome", "无法解析主机名"); }},
    KnownReason{"connection refused", [] { return uiText("Outcome", "连接被拒绝"); }},
    KnownReason{"connection reset", [] { return uiText("Outcome", "连接被重置"); }},
    KnownReason{"no connection within the time limit",
                [] { return uiText("Outcome", "未能在时限内连接"); }},
    KnownReason{"no answer within the silence limit",
                [] { return uiText("Outcome", "超过静默时限仍无应答"); }},
    KnownReason{"TLS failure", [] { return uiText("Outcome", "TLS 失败"); }},
    KnownReason{"page over the size limit", [] { return uiText("Outcome", "页面超过大小上限"); }},
    KnownReason{"time limit reached", [] { return uiText("Outcome", "已到时限"); }},
    KnownReason{"page limit reached", [] { return uiText("Outcome", "已到页数上限"); }},
    KnownReason{"pattern time limit reached", [] { return uiText("Outcome", "匹配已到时限"); }},
    KnownReason{"a field over 16 MiB was cut",
                [] { return uiText("Outcome", "超过 16 MiB 的字段已截断"); }},
    KnownReason{"runner failed", [] { return uiText("Outcome", "运行进程出错"); }},
    KnownReason{"runner over its memory limit",
                [] { return uiText("Outcome", "运行进程超出内存上限"); }},
    KnownReason{"runner over its process limit",
                [] { return uiText("Outcome", "运行进程超出进程数上限"); }},
    KnownReason{"runner could not load the plug-in",
                [] { return uiText("Outcome", "运行进程无法载入插件"); }},
    KnownReason{"runner ended abnormally", [] { return uiText("Outcome", "运行进程异常结束"); }},
};

// Reasons with a figure or a quoted detail after a fixed opening: the rest goes into %1.
constexpr std::array kOpenings{
    KnownReason{"the transfer took over ", [] { return uiText("Outcome", "传输超过 %1"); }},
    KnownReason{"runner killed by signal ",
                [] { return uiText("Outcome", "运行进程被信号 %1 终止"); }},
    KnownReason{"runner exited with status ",
                [] { return uiText("Outcome", "运行进程以状态 %1 退出"); }},
    KnownReason{"rows beyond the cap of ", [] { return uiText("Outcome", "结果超出上限 %1"); }},
    KnownReason{"stream: ", [] { return uiText("Outcome", "数据流有误：%1"); }},
};

constexpr std::string_view kJoint = "; ";

std::string onePiece(std::string_view reason) {
    for (const KnownReason& known : kExact) {
        if (reason == known.reason) {
            return known.text();
        }
    }
    for (const KnownReason& known : kOpenings) {
        if (reason.starts_with(known.reason)) {
            return fillText(known.text(), {onePiece(reason.substr(known.reason.size()))});
        }
    }
    return std::string(reason);
}

}  // namespace

std::string reasonText(std::string_view reason) {
    std::string text;
    for (bool first = true;; first = false) {
        const std::size_t joint = reason.find(kJoint);
        if (!first) {
            text += uiText("Outcome", "；");
        }
        text += onePiece(reason.substr(0, joint));
        if (joint == std::string_view::npos) {
            return text;
        }
        reason.remove_prefix(joint + kJoint.size());
    }
}

std::string reasonHint(std::string_view reason) {
    // Every engine at once unable to resolve its host: the machine is most likely offline.
    if (reason == kHostNotResolved) {
        return uiText("Outcome", "（网络不通？）");
    }
    return {};
}

}  // namespace varnook
