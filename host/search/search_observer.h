#pragma once

#include <string>

#include "host/registry/engine_registry.h"
#include "host/search/engine_outcome.h"

namespace varnook {

// A failed engine run, as the user is told about it. Texts are UTF-8.
struct EngineFailureReport {
    int engineIndex = -1;
    std::string engineName;  // the registry name
    std::string caption;     // "提示"
    std::string text;        // "<name> 引擎出错\r\n发生错误,请加入QQ群咨询:<contact>"
    std::string reason;      // for diagnostics only: what went wrong, e.g. "killed by signal 11"
};

// What the coordinator tells its owner while a search runs: on the event loop's thread, from
// the coordinator, for runs that were not ended. Neither call may block or call back into the
// coordinator.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;

    // Shows the failure (the window: a box that leaves the window usable; the command line: a
    // line on stderr) and returns at once. Rows that the engine sent before it failed are
    // already in the list.
    virtual void reportEngineFailure(const EngineFailureReport& report) = 0;

    // The run of `engineIndex` has just finished (it already counts as finished).
    virtual void engineFinished(int engineIndex) {}

    // What the run came to; comes before engineFinished, also for a failure reported above.
    virtual void engineOutcome(const EngineOutcome& outcome) {}

    // The registry was not probed (a command-line search) and this engine's plug-in did not
    // load in its run: it is left out, not failed, as a probe would have left it out.
    virtual void reportEngineLeftOut(const BindFailure& failure) {}
};

}  // namespace varnook
