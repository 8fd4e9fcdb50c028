#pragma once

#include <map>
#include <string>

#include "tests/support/loopback_http_server.h"

namespace varnook::test {

// A fixture page of pages/ in this folder, as stored (UTF-8).
std::string sitePage(const std::string& name);

// Answers each results-page request with the page for its `pn` value, and with the empty body
// for any other.
LoopbackHttpServer::Handler pagesByPn(std::map<std::string, std::string> pages);

}  // namespace varnook::test
