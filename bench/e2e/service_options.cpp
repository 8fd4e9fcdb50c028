/*
 * Parses a benchmark's command line. Each argument is first offered to the benchmark's own flags;
 * otherwise it is paired with the next argument and offered to the benchmark's own value options,
 * then to the service options. The result is then checked for services that can answer. The file
 * also lists engine plug-ins by their .so files, names the proxy variables and derives a search
 * time limit.
 */
#include "bench/e2e/service_options.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace varnook::bench {

bool readServiceOption(const std::string& name, const std::string& value, ServiceOptions& options) {
    if (name == "--latency-ms") {
        options.shape.latency = std::chrono::milliseconds(std::stoi(value));
    } else if (name == "--pages") {
        options.shape.pages = std::stoi(value);
    } else if (name == "--records") {
        options.shape.recordsPerPage = std::stoi(value);
    } else if (name == "--songs") {
        options.shape.songs = std::stoi(value);
    } else if (name == "--page-kb") {
        // Kilobytes of 1024 bytes: --page-kb 100 gives 102400.
        options.shape.pageBytes = std::stoul(value) * 1024;
    } else if (name == "--keyword") {
        options.keyword = value;
    } else if (name == "--build") {
        // Absolute: the benchmarks start the build's programs from a folder of their own.
        options.buildDir = std::filesystem::absolute(value);
    } else {
        return false;
    }
    return true;
}

bool serviceOptionsValid(const ServiceOptions& options) {
    // At least one page is needed, while zero records or songs are allowed.
    return options.shape.pages >= 1 && options.shape.recordsPerPage >= 0 &&
           options.shape.songs >= 0 && options.shape.latency.count() >= 0 &&
           !options.keyword.empty();
}

bool readOptions(int argc, char** argv, ServiceOptions& service, const OwnOptions& own,
                 void (*usage)(std::FILE*)) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Flags are checked first, so a flag with a service option's name hides that option.
        if (own.flag(arg)) {
            continue;
        }
        if (arg == "--help") {
            usage(stdout);
            std::exit(0);
        }
        // A name given as the last argument has no value.
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        try {
            if (!own.value(arg, value) && !readServiceOption(arg, value, service)) {
                return false;
            }
        } catch (...) {
            return false;
        }
    }
    return serviceOptionsValid(service);
}

std::vector<std::string> engineNames(const std::filesystem::path& engineDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form gives an empty list, not an exception, when the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(engineDir, ec)) {
        if (entry.path().extension() == ".so") {
            names.push_back(entry.path().stem().string());
        }
    }
    // Sorted, since directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> proxyVariables() {
    return {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
            "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
}

std::chrono::milliseconds searchLimit(const ServiceShape& shape) {
    // With 5 pages at 200 ms this gives 60 s + 20 × 5 × 200 ms = 80 s.
    return std::chrono::seconds(60) + 20 * shape.pages * shape.latency;
}

}  // namespace varnook::bench
