#pragma once

#include <string>

namespace varnook {

// A failed engine run, as the user is told about it. Texts are UTF-8.
struct EngineFailureReport {
    int engineIndex = -1;
    std::string engineName;  // the registry name
    std::string caption;     // "提示"
    std::string text;        // "<name> 引擎出错\r\n发生错误,请加入QQ群咨询:<contact>"
    std::string reason;      // for diagnostics only: what went wrong, e.g. "killed by signal 11"
};

// What the coordinator's workers tell their owner while a search runs. Every call comes from a
// worker thread, never with the insertion lock held, and only from a worker that has not been
// ended. A call may be running when the worker is ended (by find or by the coordinator's
// destructor): it must then still return in time, and must not touch the coordinator after the
// coordinator is gone. Neither call may call back into the coordinator.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;

    // Shows the failure and returns when the user has read it (the window: a blocking message
    // box with the report's caption; the command line: a line on stderr). Until it returns the
    // worker counts as not finished. Rows that the engine sent before it failed are already in
    // the list.
    virtual void reportEngineFailure(const EngineFailureReport& report) = 0;

    // The worker of `engineIndex` has just finished (it already counts as finished). For owners
    // that want to act before the next progress tick; must not block: the coordinator's
    // destructor waits for a call of it that is running.
    virtual void engineFinished(int engineIndex) {}
};

}  // namespace varnook
