// Servers that misbehave on purpose. The real site-search plug-in Avrel (and the magnet
// plug-in Quintor), copied into a temporary Engine folder, reach a loopback server through
// http_proxy, with a fake engine beside them; the search runs through the coordinator in this
// process, or through Varnook --search. Each case must end without a crash, with a clear outcome
// for Avrel and with the other engine's rows intact. Host names that must resolve to loopback,
// or must not resolve at all, need a private network (and the music plug-in Ulvane).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>

#include "engine_frame/code_page.h"
#include "engine_frame/wait_limits.h"
#include "host/search/search_coordinator.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/memory_slack.h"
#include "tests/support/plain_text_port.h"
#include "tests/support/plugin_library.h"
#include "tests/support/private_network.h"
#include "tests/support/process_runner.h"
#include "tests/support/refusing_port.h"
#include "tests/support/search_fixture.h"

extern char** environ;

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;
using test::HttpRequest;
using test::LoopbackHttpServer;
using test::waitUntil;

const std::vector<std::string> kOtherRows = {"basic kw 0", "basic kw 1", "basic kw 2"};

// One result record as the web search service writes it, and its next-page marker.
std::string record(int n) {
    const std::string id = std::to_string(n);
    return "<div data-log='{\"title\":\"page " + id + "\",\"url\":\"http://pan.example.com/" + id +
           "\"}'>r</div>\n";
}
const std::string kNextPage = "<a href=\"/s?pn=next\">下一页&gt;</a>\n";

// The same for the magnet-link site (Quintor asks it, Avrel the web search service).
std::string magnetRecord(int n) {
    const std::string id = std::to_string(n);
    return "<p class=\"m-meta\"><a href=\"magnet:?xt=urn:btih:" + id + "\" alt=\"下载magnet " + id +
           "\">m</a> 磁力链接</p>\n";
}
const std::string kMagnetNextPage = "<a href=\"/?p=next\">下一页</a>\n";

enum class Behaviour {
    Page,               // one record, no next page: the control case
    CloseInBody,        // announces 5000 bytes, sends some, closes
    CloseInSecondPage,  // a whole first page with a next page, then a page cut short
    RedirectLoop,       // every answer redirects to the same address
    BrokenChunked,      // a chunk size that is no number
    OnlyNuls,           // 1 MiB of zero bytes
    Trickle,            // one byte a second, for ever
    EndlessPages,       // every page has a record and the next-page marker
    HugeBody,           // a 200 MB page with one record at its end
    Silent,             // reads the request and never answers
};

constexpr std::size_t kHugeBodyBytes = 200u * 1000 * 1000;

// A loopback server that behaves as told, and counts what it did.
class HostileServer {
public:
    // Port 0: one the system chooses.
    explicit HostileServer(Behaviour behaviour, std::uint16_t port = 0)
        : m_behaviour(behaviour),
          m_server([this](const HttpRequest& request, int socket) { serve(request, socket); },
                   port) {}

    std::string proxy() const { return m_server.baseUrl(); }
    // Requests of the web search service (Avrel), and of the magnet-link site (Quintor).
    int requests() const { return m_requests.load(); }
    int magnetRequests() const { return m_magnetRequests.load(); }
    std::size_t bytesSent() const { return m_bytesSent.load(); }

private:
    // Sends without a copy: the 200 MB page goes out in pieces of one buffer, so that the
    // server adds nothing to this process's memory, which the test measures.
    bool send(int socket, std::string_view data) {
        while (!data.empty()) {
            const ssize_t put = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(put));
            m_bytesSent += static_cast<std::size_t>(put);
        }
        return true;
    }
    // Waits `time` in short slices; false once the server is being torn down.
    bool pause(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            if (m_server.stopping()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !m_server.stopping();
    }

    void serve(const HttpRequest& request, int socket) {
        const bool magnet = request.target.find("www.cilisou.org") != std::string::npos;
        const int number = magnet ? m_magnetRequests++ : m_requests++;
        const auto recordOf = [magnet](int n) { return magnet ? magnetRecord(n) : record(n); };
        const std::string& nextPage = magnet ? kMagnetNextPage : kNextPage;
        switch (m_behaviour) {
            case Behaviour::Page:
                send(socket, LoopbackHttpServer::response(200, recordOf(0)));
                break;
            case Behaviour::CloseInBody:
                send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + recordOf(0));
                break;
            case Behaviour::CloseInSecondPage:
                if (number == 0) {
                    send(socket, LoopbackHttpServer::response(200, recordOf(0) + nextPage));
                } else {
                    send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + recordOf(1));
                }
                break;
            case Behaviour::RedirectLoop:
                send(socket,
                     LoopbackHttpServer::response(302, "", "Location: " + request.target + "\r\n"));
                break;
            case Behaviour::BrokenChunked:
                send(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" +
                                 recordOf(0).substr(0, 16) + "\r\nzz\r\n" + recordOf(0) +
                                 "\r\n0\r\n\r\n");
                break;
            case Behaviour::OnlyNuls:
                send(socket, LoopbackHttpServer::response(200, std::string(1 << 20, '\0')));
                break;
            case Behaviour::Trickle: {
                const std::string page = recordOf(0) + nextPage;
                if (send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) {
                    for (std::size_t i = 0; pause(std::chrono::seconds(1)); ++i) {
                        if (!send(socket, std::string(1, page[i % page.size()]))) {
                            break;
                        }
                    }
                }
                break;
            }
            case Behaviour::EndlessPages:
                send(socket, LoopbackHttpServer::response(200, recordOf(number) + nextPage));
                break;
            case Behaviour::HugeBody: {
                // Mostly ASCII markup with some Chinese, as a real page; the record comes last.
                const std::string tail = recordOf(0);
                if (!send(socket, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                      std::to_string(kHugeBodyBytes) + "\r\n\r\n")) {
                    break;
                }
                std::string chunk = "<p>填充文字</p>\n";
                while (chunk.size() < (1u << 20)) {
                    chunk += "<p class=\"filler\">filler text of a long page</p>\n";
                }
                std::size_t left = kHugeBodyBytes - tail.size();
                while (left > 0) {
                    const std::size_t piece = std::min(left, chunk.size());
                    if (!send(socket, std::string_view(chunk).substr(0, piece))) {
                        return;
                    }
                    left -= piece;
                }
                send(socket, tail);
                break;
            }
            case Behaviour::Silent:
                pause(std::chrono::hours(1));
                break;
        }
    }

    Behaviour m_behaviour;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_magnetRequests{0};
    std::atomic<std::size_t> m_bytesSent{0};
    LoopbackHttpServer m_server;  // last: torn down first, while the counters still exist
};

// Points every fetch of this process and of the runners it starts at `proxy`.
struct ThroughProxy {
    explicit ThroughProxy(const std::string& proxy)
        : httpProxy("http_proxy", proxy.c_str()),
          allProxy("all_proxy", nullptr),
          allProxyUpper("ALL_PROXY", nullptr),
          noProxy("no_proxy", nullptr),
          noProxyUpper("NO_PROXY", nullptr) {}
    test::ScopedEnvironment httpProxy, allProxy, allProxyUpper, noProxy, noProxyUpper;
};

// An Engine folder with the real Avrel (and Quintor, when asked) and a fake engine beside.
void addEngines(EngineFolder& folder, bool withQuintor = false) {
    for (const char* name : {"Avrel", "Quintor"}) {
        if (withQuintor || std::string(name) == "Avrel") {
            fs::copy_file(fs::path(VARNOOK_BUILD_DIR) / "Engine" / (std::string(name) + ".so"),
                          folder.engines() / (std::string(name) + ".so"));
        }
    }
    folder.add("fake_basic", "Other");
}

std::vector<std::string> titlesOf(const std::vector<ResultRow>& rows, const std::string& tag) {
    std::vector<std::string> titles;
    for (const ResultRow& row : rows) {
        if (row.title.rfind(tag, 0) == 0) {
            titles.push_back(row.title);
        }
    }
    return titles;
}

// VmRSS of a process in KiB, 0 when it cannot be read.
long residentKib(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

long peakOfReapedChildrenMib() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

struct ServerCase {
    const char* name;
    Behaviour behaviour;
    std::vector<std::string> avrelRows;  // top first
    int avrelRequests;
    std::vector<std::string> quintorRows;  // top first
    int quintorRequests;
};

TEST(HostileServer, EachEndsWithAClearOutcomeAndTheOtherEnginesRows) {
    // A fetch that fails gives the empty page. Avrel's search then ends with 0: it adds no
    // rows, not even those of earlier pages. Quintor's ends with 1 and keeps earlier pages'
    // rows. Neither counts as failed.
    const ServerCase cases[] = {
        {"a well-formed page", Behaviour::Page, {"page 0"}, 1, {"magnet 0"}, 1},
        {"closes in the middle of the body", Behaviour::CloseInBody, {}, 1, {}, 1},
        {"closes in the middle of the second page",
         Behaviour::CloseInSecondPage,
         {},
         2,
         {"magnet 0"},
         2},
        {"redirects to itself", Behaviour::RedirectLoop, {}, 21, {}, 21},
        {"broken chunked encoding", Behaviour::BrokenChunked, {}, 1, {}, 1},
        {"a body of zero bytes only", Behaviour::OnlyNuls, {}, 1, {}, 1},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::LeftoverProcesses leftovers;
        HostileServer server(c.behaviour);
        const ThroughProxy proxy(server.proxy());
        EngineFolder folder;
        addEngines(folder, true);
        test::RecordingSink sink;
        test::RecordingObserver observer;
        ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
        EXPECT_EQ(titlesOf(sink.rows(), "page "), c.avrelRows);
        EXPECT_EQ(titlesOf(sink.rows(), "magnet "), c.quintorRows);
        EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
        EXPECT_TRUE(observer.reports().empty());
        EXPECT_EQ(observer.finished().size(), 3u);
        EXPECT_EQ(server.requests(), c.avrelRequests);
        EXPECT_EQ(server.magnetRequests(), c.quintorRequests);
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

// The fetch ends at the body's cap (32 MiB), so neither the runner nor the host grows with
// the page; the page's one record, at its end, is lost with it.
TEST(HostileServer, HugeBodyEndsItsFetchAtTheCapAndNothingGrows) {
    test::LeftoverProcesses leftovers;
    HostileServer server(Behaviour::HugeBody);
    const ThroughProxy proxy(server.proxy());
    EngineFolder folder;
    addEngines(folder);
    test::RecordingSink sink;
    test::RecordingObserver observer;
    const long hostBefore = residentKib(getpid());
    long hostPeak = hostBefore;
    const auto started = std::chrono::steady_clock::now();
    {
        SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(),
                                      folder.loop());
        ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
        ASSERT_TRUE(folder.runUntil(
            [&] {
                hostPeak = std::max(hostPeak, residentKib(getpid()));
                return coordinator.allFinished();
            },
            std::chrono::seconds(60)));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long runnerPeak = peakOfReapedChildrenMib();
    std::printf("200 MB body: %.1f s, runner peak RSS %ld MiB, host RSS %ld -> %ld MiB\n", seconds,
                runnerPeak, hostBefore / 1024, hostPeak / 1024);
    EXPECT_LT(server.bytesSent(), kHugeBodyBytes / 2);  // the fetch stopped near 32 MiB
    EXPECT_TRUE(titlesOf(sink.rows(), "page ").empty());
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    EXPECT_TRUE(observer.reports().empty());
    // The page lived in the runner only, and only up to the cap: a fetch that kept the whole
    // body, or a copy of it, would show here. (The host's margin is for the sanitizers' own
    // bookkeeping of this process's threads.)
    EXPECT_LT(runnerPeak, 4 * 32 * test::kMemoryFactor);
    EXPECT_LT(hostPeak - hostBefore, 100 * 1024);
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// Every page names a next page: each engine stops at its page limit, keeps what the pages held
// and ends normally.
TEST(HostileServer, EndlessPagesStopAtThePageLimit) {
    test::LeftoverProcesses leftovers;
    HostileServer server(Behaviour::EndlessPages);
    const ThroughProxy proxy(server.proxy());
    EngineFolder folder;
    addEngines(folder, true);
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(
        test::searchToTheEnd(folder, folder.load(), sink, observer, std::chrono::seconds(60)));
    EXPECT_EQ(server.requests(), 100);
    EXPECT_EQ(server.magnetRequests(), 100);
    EXPECT_EQ(titlesOf(sink.rows(), "page ").size(), 100u);
    EXPECT_EQ(titlesOf(sink.rows(), "magnet ").size(), 100u);
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// Waits until the runner of Avrel (the one engine that does not finish) is the only one left,
// and returns its pid.
int loopingRunner(EngineFolder& folder, SearchCoordinator& coordinator, const HostileServer& server,
                  int minRequests) {
    if (!folder.runUntil([&] {
            return coordinator.unfinishedCount() == 1 && coordinator.runnerPids().size() == 1 &&
                   server.requests() >= minRequests;
        })) {
        return 0;
    }
    return coordinator.runnerPids().front();
}

TEST(HostileServer, SearchesThatNeverEndAreEndedByFindAndByClosingTheCoordinator) {
    // A byte a second is not silence, so the trickle does not end on its own (endless pages
    // do, at the page limit: EndlessPagesStopAtThePageLimit); a new Find and the coordinator's
    // end (Escape closing the window) end it.
    test::LeftoverProcesses leftovers;
    HostileServer server(Behaviour::Trickle);
    const ThroughProxy proxy(server.proxy());
    EngineFolder folder;
    addEngines(folder);
    test::RecordingSink sink;
    test::RecordingObserver observer;
    auto coordinator = std::make_unique<SearchCoordinator>(folder.load(), sink, observer,
                                                           folder.service(), folder.loop());

    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    const int first = loopingRunner(folder, *coordinator, server, 1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);

    ASSERT_EQ(coordinator->find("again"), FindResult::Started);  // Find
    EXPECT_TRUE(folder.runUntil([&] { return test::processGone(first); }, std::chrono::seconds(5)));
    const int second = loopingRunner(folder, *coordinator, server, 1);
    ASSERT_GT(second, 0);
    EXPECT_EQ(titlesOf(sink.rows(), "basic "),
              (std::vector<std::string>{"basic again 0", "basic again 1", "basic again 2"}));

    coordinator.reset();  // Escape: the window closes, the coordinator with it
    EXPECT_TRUE(
        folder.runUntil([&] { return test::processGone(second); }, std::chrono::seconds(5)));
    EXPECT_TRUE(titlesOf(sink.rows(), "page ").empty());
    EXPECT_TRUE(observer.reports().empty());  // ended, not failed
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// What Varnook --search must not inherit from the machine that runs the tests: another proxy,
// a display, limits of its own.
bool leftOutOfTheSearch(std::string_view name) {
    const std::string_view names[] = {"http_proxy", "HTTP_PROXY",     "https_proxy", "HTTPS_PROXY",
                                      "all_proxy",  "ALL_PROXY",      "no_proxy",    "NO_PROXY",
                                      "DISPLAY",    "WAYLAND_DISPLAY"};
    return name == frame::kConnectLimitVariable || name == frame::kSilenceLimitVariable ||
           std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Varnook --search KEYWORD in `folder`, through `proxy` (none when empty), with the variables
// of `extraEnv` ("NAME=value"); standard output and error go to files in the folder. The fork
// server and every runner inherit that environment.
pid_t startSearch(const EngineFolder& folder, const std::string& proxy,
                  const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!leftOutOfTheSearch(std::string_view(entry).substr(0, entry.find('=')))) {
            env.push_back(entry);
        }
    }
    if (!proxy.empty()) {
        env.push_back("http_proxy=" + proxy);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string out = (folder.root() / "out.txt").string();
    const std::string err = (folder.root() / "err.txt").string();
    const std::string engines = folder.engines().string();
    const std::string program = test::kVarnook.string();

    const pid_t pid = fork();
    if (pid == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        if (outFd < 0 || errFd < 0 || null < 0) {
            _exit(126);
        }
        dup2(null, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        char* argv[] = {const_cast<char*>("Varnook"),
                        const_cast<char*>("--engine-dir"),
                        const_cast<char*>(engines.c_str()),
                        const_cast<char*>("--search"),
                        const_cast<char*>("kw"),
                        nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seconds at the end of the outcome line that starts with `start` ("Avrel: ..., 0.51 s");
// -1 when there is no such line.
double secondsOf(const std::string& err, const std::string& start) {
    std::size_t at = err.find(start);
    while (at != std::string::npos && at != 0 && err[at - 1] != '\n') {
        at = err.find(start, at + 1);
    }
    if (at == std::string::npos) {
        return -1;
    }
    const std::string line = err.substr(at, err.find('\n', at) - at);
    const std::size_t comma = line.rfind(", ");
    return comma == std::string::npos ? -1 : std::atof(line.c_str() + comma + 2);
}

TEST(HostileServer, SigtermEndsACommandLineSearchThatNeverEndsAndItsMemoryStaysFlat) {
    test::LeftoverProcesses leftovers;
    HostileServer server(Behaviour::Trickle);
    EngineFolder folder;
    addEngines(folder);
    const pid_t varnook = startSearch(folder, server.proxy());
    ASSERT_GT(varnook, 0);

    // Memory while the runner waits on the trickle: the host holds the other engine's rows.
    ASSERT_TRUE(waitUntil([&] { return server.requests() >= 1; }, std::chrono::seconds(10)));
    const long early = residentKib(varnook);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long late = residentKib(varnook);
    std::printf("trickle: Varnook RSS %ld -> %ld KiB\n", early, late);
    EXPECT_GT(early, 0);
    EXPECT_LT(late - early, 1024);

    kill(varnook, SIGTERM);
    const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
    ASSERT_TRUE(end.ended);
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 143);
    EXPECT_EQ(readText(folder.root() / "err.txt").find("引擎出错"), std::string::npos);
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// Offline, refused, silent, speaking plain text to TLS or answered with an error status: the
// command line names every engine with its outcome at the end, and a search that could fetch
// nothing is no success.
TEST(HostileServer, CommandLineNamesEachEngineWithItsOutcome) {
    const test::RefusingPort refusing;
    LoopbackHttpServer unavailable(
        LoopbackHttpServer::reply(LoopbackHttpServer::response(503, "<p>busy</p>")));
    HostileServer endless(Behaviour::EndlessPages);
    HostileServer silent(Behaviour::Silent);
    // The search service sends the plug-in on to https, as a real one does; what listens there
    // speaks plain HTTP. http_proxy does not apply to https, so the handshake goes straight to
    // the plain port.
    test::PlainTextPort plainText(
        LoopbackHttpServer::response(400, "<p>plain HTTP on a TLS port</p>"));
    LoopbackHttpServer toHttps(LoopbackHttpServer::reply(LoopbackHttpServer::response(
        302, "", "Location: https://" + plainText.hostPort() + "/s?wd=kw\r\n")));
    HostileServer trickle(Behaviour::Trickle);
    const std::string lowerSilence = std::string(frame::kSilenceLimitVariable) + "=500";
    const std::string lowerTransfer = std::string(frame::kTransferLimitVariable) + "=2000";
    const struct {
        const char* name;
        std::string proxy;
        std::vector<std::string> env;
        int exitCode;
        const char* line;
    } cases[] = {
        {"refused", refusing.baseUrl(), {}, 1, "Avrel: 失败：连接被拒绝, "},
        {"HTTP 503", unavailable.baseUrl(), {}, 0, "Avrel: 无结果，HTTP 503, "},
        {"endless pages", endless.proxy(), {}, 0, "Avrel: 结果 100，已到页数上限, "},
        {"never answers",
         silent.proxy(),
         {lowerSilence},
         1,
         "Avrel: 失败：超过静默时限仍无应答, "},
        {"plain text to a TLS handshake", toHttps.baseUrl(), {}, 1, "Avrel: 失败：TLS 失败, "},
        {"trickles for ever",
         trickle.proxy(),
         {lowerTransfer},
         1,
         "Avrel: 失败：传输超过 2 s, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFolder folder;
        addEngines(folder);
        const pid_t varnook = startSearch(folder, c.proxy, c.env);
        ASSERT_GT(varnook, 0);
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(30));
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status), c.exitCode);
        const std::string err = readText(folder.root() / "err.txt");
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_NE(err.find("Other: 结果 3, "), std::string::npos) << err;
        // A fetch that failed is not a plug-in that failed: no failure line for it.
        EXPECT_EQ(err.find("引擎出错"), std::string::npos) << err;
        if (!c.env.empty()) {
            // The lowered limit, not the default one, ended the wait.
            const double seconds = secondsOf(err, "Avrel: ");
            EXPECT_GE(seconds, 0) << err;
            EXPECT_LT(seconds, std::chrono::duration<double>(frame::kLongestWait).count()) << err;
        }
    }
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(plainText.answered(), 1);
}

// One Varnook --search inside a network of its own, where nothing but loopback exists: no name
// of Avrel's search service resolves, and the music service's name leads to a port that reads
// the request and never answers, with the silence limit lowered for the music engine's own
// HTTP client as for the page fetcher.
TEST(HostileServer, CommandLineNamesUnresolvedAndSilentHostsInAPrivateNetwork) {
    EngineFolder folder;
    addEngines(folder);
    fs::copy_file(fs::path(VARNOOK_BUILD_DIR) / "Engine" / "Ulvane.so",
                  folder.engines() / "Ulvane.so");
    const auto search = [&folder]() -> std::string {
        HostileServer silent(Behaviour::Silent, 80);
        const pid_t varnook =
            startSearch(folder, "", {std::string(frame::kSilenceLimitVariable) + "=500"});
        if (varnook <= 0) {
            return "Varnook did not start";
        }
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(30));
        const std::string err = readText(folder.root() / "err.txt");
        std::string faults;
        if (!end.ended || !WIFEXITED(end.status) || WEXITSTATUS(end.status) != 1) {
            faults += "not exit status 1: wait status " + std::to_string(end.status) + "\n";
        }
        for (const char* line :
             {"Avrel: 失败：无法解析主机名, ",
              "Ulvane: 失败：超过静默时限仍无应答, ", "Other: 结果 3, "}) {
            if (err.find(line) == std::string::npos) {
                faults += std::string("no line \"") + line + "\"\n";
            }
        }
        const double seconds = secondsOf(err, "Ulvane: ");
        if (seconds < 0 || seconds >= std::chrono::duration<double>(frame::kLongestWait).count()) {
            faults += "Ulvane waited " + std::to_string(seconds) + " s\n";
        }
        if (silent.requests() != 1) {
            faults += "the music service had " + std::to_string(silent.requests()) + " requests\n";
        }
        return faults.empty() ? faults : faults + err;
    };
    const test::PrivateNetworkRun run =
        test::runInPrivateNetwork("127.0.0.1 localhost\n127.0.0.1 soso.music.qq.com\n", search);
    if (run.outcome == test::PrivateNetworkRun::Outcome::Unavailable) {
        GTEST_SKIP() << "no private network here: " << run.message;
    }
    EXPECT_EQ(run.outcome, test::PrivateNetworkRun::Outcome::Passed) << run.message;
}

}  // namespace
}  // namespace varnook
