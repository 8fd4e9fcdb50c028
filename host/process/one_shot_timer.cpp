#include "host/process/one_shot_timer.h"

#include <sys/timerfd.h>

#include <algorithm>

namespace varnook {

UniqueFd oneShotTimer(std::chrono::steady_clock::duration after) {
    UniqueFd timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (timer.isValid()) {
        // A zero time would disarm the timer instead of firing it.
        const long long ns = std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(after).count());
        itimerspec when{};
        when.it_value.tv_sec = ns / 1000000000;
        when.it_value.tv_nsec = ns % 1000000000;
        if (timerfd_settime(timer.get(), 0, &when, nullptr) != 0) {
            timer.reset();  // a timer never armed would never fire
        }
    }
    return timer;
}

}  // namespace varnook
