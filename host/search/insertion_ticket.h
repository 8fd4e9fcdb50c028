#pragma once

#include <atomic>
#include <memory>

namespace varnook {

// Says whether a block of rows still belongs to the search that is shown. A worker's ticket
// turns stale the moment Find (or the coordinator's destructor) ends that worker, and it never
// turns current again. Cheap to copy; safe to read from any thread.
class InsertionTicket {
public:
    // A ticket that is always current (for callers that insert rows outside a search).
    InsertionTicket() = default;
    explicit InsertionTicket(std::shared_ptr<const std::atomic<bool>> ended)
        : m_ended(std::move(ended)) {}

    bool isCurrent() const { return !m_ended || !m_ended->load(std::memory_order_acquire); }

private:
    std::shared_ptr<const std::atomic<bool>> m_ended;
};

}  // namespace varnook
