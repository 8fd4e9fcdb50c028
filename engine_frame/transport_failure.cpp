/*
 * Turns the end of a failed transfer into the short text a Fail note carries. A libcurl result
 * maps to one of a few plain phrases, with codes that mean the same to a user sharing one phrase,
 * and any other code falls back to libcurl's own description. A transfer-limit end names its limit
 * in whole seconds where it divides evenly.
 */
#include "engine_frame/transport_failure.h"

#include <curl/curl.h>

namespace varnook::frame {

std::string transportFailureText(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    switch (code) {
        case CURLE_ABORTED_BY_CALLBACK:
            return "no answer within the silence limit";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "host name not resolved";
        case CURLE_COULDNT_CONNECT:
            return "connection refused";
        case CURLE_OPERATION_TIMEDOUT:
            return "no connection within the time limit";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "connection reset";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "TLS failure";
        default:
            // curl_easy_strerror gives libcurl's fixed description of the code.
            return curl_easy_strerror(code);
    }
}

std::string transferTooLongText(std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    // 120000 ms gives "the transfer took over 120 s"; 1500 ms gives "the transfer took over 1500
    // ms".
    return "the transfer took over " +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

}  // namespace varnook::frame
