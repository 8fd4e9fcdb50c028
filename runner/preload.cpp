#define PCRE2_CODE_UNIT_WIDTH 8
#include "runner/preload.h"

#include <curl/curl.h>
#include <pcre2.h>

namespace varnook::runner {

Preloaded::Preloaded()
    : m_toCp936(iconv_open("GBK", "UTF-8")), m_fromCp936(iconv_open("UTF-8", "GBK")) {
    // A plug-in's own curl_global_init then only counts one more user.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The first JIT compilation sets up PCRE2's executable memory allocator.
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("a+"), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF, &error, &offset, nullptr);
    if (code) {
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        pcre2_code_free(code);
    }
}

Preloaded::~Preloaded() {
    if (m_toCp936 != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_toCp936);
    }
    if (m_fromCp936 != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_fromCp936);
    }
}

}  // namespace varnook::runner
