#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/e2e/imitation_services.h"

namespace varnook::bench {

// What every benchmark against the imitated services is told: the services' shape, the keyword
// searched for and the build whose runner and plug-ins run.
struct ServiceOptions {
    explicit ServiceOptions(std::filesystem::path build) : buildDir(std::move(build)) {}

    ServiceShape shape;
    std::string keyword = "电影";
    std::filesystem::path buildDir;
};

// Takes one "--name value" option of ServiceOptions; false when `name` is none of them. A value
// that is no number throws (std::invalid_argument, std::out_of_range).
bool readServiceOption(const std::string& name, const std::string& value, ServiceOptions& options);

// The options describe services that can answer a search.
bool serviceOptionsValid(const ServiceOptions& options);

// How long one search may take, long enough for a busy machine: every page at the services'
// pace, many times over.
std::chrono::milliseconds searchLimit(const ServiceShape& shape);

// The options a benchmark takes besides ServiceOptions': flags, and "--name value" pairs. Each
// says whether it knew the name; a value that is no number may throw.
struct OwnOptions {
    std::function<bool(const std::string& name)> flag;
    std::function<bool(const std::string& name, const std::string& value)> value;
};

// Reads the command line into `service` and through `own`. --help prints `usage` on stdout and
// exits. False for a name nobody knows, a name without its value, a bad number or services
// that cannot answer a search.
bool readOptions(int argc, char** argv, ServiceOptions& service, const OwnOptions& own,
                 void (*usage)(std::FILE*));

// Engine names as the registry lists them: the .so files of the Engine folder, by name.
std::vector<std::string> engineNames(const std::filesystem::path& engineDir);

// The variables that would send the engines' requests to a proxy instead of the services.
std::vector<std::string> proxyVariables();

}  // namespace varnook::bench
