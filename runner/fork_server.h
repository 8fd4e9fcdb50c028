#pragma once

namespace varnook::runner {

// varnook-runner --serve: the fork server. Started once by the host, with a SOCK_SEQPACKET
// socket on descriptor 3 and the read end of the host's lifeline on descriptor 4. It loads the
// libraries every run needs (preload.h), then answers each request (protocol/
// run_request.h) with a fresh keeper (keeper.h) that is the host's child, never the server's. The
// server never loads a plug-in: every run starts from the same clean state. Single-threaded.
// Returns when the host is gone (end of file on the socket or the lifeline).
int serveForks(int socketFd, int lifelineFd);

}  // namespace varnook::runner
