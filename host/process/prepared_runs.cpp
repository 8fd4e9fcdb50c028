#include "host/process/prepared_runs.h"

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace varnook {
namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool hasEnded(const RunnerProcess& run) {
    pollfd exited{run.exitFd(), POLLIN, 0};
    return !run.isReaped() && run.exitFd() >= 0 && poll(&exited, 1, 0) != 0;
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                        status.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

std::list<PreparedRuns::Prepared>::iterator PreparedRuns::find(
    RunRequest::Kind kind, const std::filesystem::path& library) {
    return std::find_if(m_runs.begin(), m_runs.end(), [&](const Prepared& prepared) {
        return prepared.order.kind == kind && prepared.order.library == library;
    });
}

void PreparedRuns::prepare(const std::vector<Order>& orders) {
    m_runs.remove_if([&](const Prepared& prepared) {
        return std::none_of(orders.begin(), orders.end(), [&](const Order& order) {
            return order.kind == prepared.order.kind && order.library == prepared.order.library;
        });
    });
    std::vector<Order> wanted;
    std::vector<FileIdentity> identities;
    std::vector<RunnerService::RunOrder> runOrders;
    for (const Order& order : orders) {
        // Read before the run loads the file: a change after this is seen at take().
        const std::optional<FileIdentity> identity = FileIdentity::of(order.library);
        if (!identity || find(order.kind, order.library) != m_runs.end()) {
            continue;
        }
        wanted.push_back(order);
        identities.push_back(*identity);
        runOrders.push_back({order.kind, order.library, {}, true});
    }
    std::vector<RunnerService::StartedRun> started = m_service.startAll(runOrders);
    for (std::size_t i = 0; i < started.size(); ++i) {
        if (started[i].run && started[i].keyword.isValid()) {
            m_runs.push_back(Prepared{std::move(wanted[i]), identities[i],
                                      std::move(*started[i].run), std::move(started[i].keyword)});
        }
    }
}

std::optional<RunnerProcess> PreparedRuns::take(RunRequest::Kind kind,
                                                const std::filesystem::path& library,
                                                std::string_view keyword) {
    const auto found = find(kind, library);
    if (found == m_runs.end()) {
        return std::nullopt;
    }
    Prepared prepared = std::move(*found);
    m_runs.erase(found);
    // Whatever is not handed out ends here, with `prepared`.
    if (FileIdentity::of(library) != prepared.identity || hasEnded(prepared.run) ||
        !handKeyword(prepared.keyword, keyword)) {
        return std::nullopt;
    }
    return std::move(prepared.run);
}

std::vector<pid_t> PreparedRuns::pids() const {
    std::vector<pid_t> pids;
    for (const Prepared& prepared : m_runs) {
        pids.push_back(prepared.run.pid());
    }
    return pids;
}

}  // namespace varnook
