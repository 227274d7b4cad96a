#pragma once
// The single socket calls under the guarded steps, one file per platform
// (socket_posix.cpp, socket_win32.cpp). The call's socket is non-blocking,
// so none of them blocks except WaitUntil. Failures give the socket error
// as a WinSock number (10035 when the call would block).
#include <cstddef>
#include <cstdint>

namespace qtl::sockets {

// No limit on a wait.
inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// When a wait of `timeoutSec` seconds begun now ends (monotonic
// milliseconds): 0 waits without limit, a negative time-out allows none.
uint64_t DeadlineAfter(int32_t timeoutSec);

// Looks at one byte of incoming data without taking it: 1 when some is
// there, 0 when the peer closed in order, -1 with `error` set otherwise.
int32_t PeekOne(int32_t socket, int& error);
// One send (never raising SIGPIPE) or receive: the count moved, or -1 with
// `error` set.
int32_t SendSome(int32_t socket, const char* data, std::size_t size, int32_t flags, int& error);
int32_t ReceiveSome(int32_t socket, void* buffer, std::size_t size, int32_t flags, int& error);

// Waits until `socket` can be written (or read) or `deadline` passes; a
// signal neither shortens nor stretches it. False when time ran out or the
// wait failed. The only place where a thread cancellation acts.
bool WaitUntil(int32_t socket, bool forWriting, uint64_t deadline);

}  // namespace qtl::sockets
