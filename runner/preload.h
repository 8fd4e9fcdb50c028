#pragma once

#include <iconv.h>

namespace varnook::runner {

// Loads and initialises, once in the fork server, what every engine run would otherwise load
// again: libcurl with its TLS library, PCRE2's JIT, iconv's code page 936 module. Runs are
// forks of the server, so they start with all of it in place and pay only for their plug-in.
// Holds the converters open for its life, so that iconv keeps its module loaded.
class Preloaded {
public:
    Preloaded();
    ~Preloaded();
    Preloaded(const Preloaded&) = delete;
    Preloaded& operator=(const Preloaded&) = delete;

private:
    iconv_t m_toCp936;
    iconv_t m_fromCp936;
};

}  // namespace varnook::runner
