// The guarded steps x_send and x_recv through which every protocol byte
// passes, over the platform's single socket calls. The socket is
// non-blocking for the whole call: a step tries its call at once and waits,
// within the time-out, only when the call would block.
#include "spoolclient/library_log.h"
#include "spoolclient/socket_calls.h"
#include "spoolclient/text_format.h"
#include "spoolclient/transport.h"
#include "support/platform/clock.h"
#include "support/platform/win_error.h"

namespace qtl {

namespace sockets {

uint64_t DeadlineAfter(int32_t timeoutSec) {
  if (timeoutSec == 0) return kNoDeadline;
  if (timeoutSec < 0) return 0;
  return platform::MonotonicMilliseconds() + static_cast<uint64_t>(timeoutSec) * 1000u;
}

}  // namespace sockets

int32_t XSend(int32_t socket, const void* data, int32_t length, int32_t flags, int32_t timeoutSec) {
  // A connection the peer reset shows here, before anything is sent.
  int error = 0;
  if (sockets::PeekOne(socket, error) < 0 && error != static_cast<int>(platform::kWsaEwouldblock)) {
    WriteLogLine(FormatText("x_send.recv() error %d", error));
    WriteTraceLine("Disconnected...");
    return -1;
  }
  if (timeoutSec == 0) {
    WriteTraceLine("Calling send(no timeout)...");
  } else {
    WriteTraceLine("Calling select()...");
    // A wait that cannot be made is a wait that timed out.
    if (timeoutSec < 0) {
      WriteLogLine("x_send.select() timeout");
      return -2;
    }
    WriteTraceLine("Calling send(with timeout)...");
  }
  // Sent at once while the socket takes it; waited for (each wait within
  // the time-out) only when it would block, until all of it is out, as a
  // blocking send would have done.
  const char* bytes = static_cast<const char*>(data);
  const std::size_t total = length > 0 ? static_cast<std::size_t>(length) : 0;
  std::size_t sent = 0;
  uint64_t deadline = sockets::kNoDeadline;
  bool waiting = false;
  for (;;) {
    const int32_t n = sockets::SendSome(socket, bytes + sent, total - sent, flags, error);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      waiting = false;  // progress: the next wait has the whole time-out again
      if (sent < total) continue;
    }
    if (n >= 0) return static_cast<int32_t>(sent);
    if (error != static_cast<int>(platform::kWsaEwouldblock)) {
      platform::SetLastError(static_cast<uint32_t>(error));
      return -1;
    }
    if (!waiting) {
      deadline = sockets::DeadlineAfter(timeoutSec);
      waiting = true;
    }
    if (!sockets::WaitUntil(socket, true, deadline)) {
      WriteLogLine("x_send.select() timeout");
      return -2;
    }
  }
}

int32_t XRecv(int32_t socket, void* buffer, int32_t size, int32_t flags, int32_t timeoutSec) {
  const bool waited = timeoutSec != 0;
  if (waited) WriteTraceLine("Calling select()...");
  // A reply is rarely there the moment it is asked for, so the wait comes
  // first; a receive that still would block waits again for what remains.
  const uint64_t deadline = sockets::DeadlineAfter(timeoutSec);
  if (waited && !sockets::WaitUntil(socket, false, deadline)) {
    WriteLogLine("x_recv.select() timeout");
    return -2;
  }
  WriteTraceLine("Calling recv()...");
  const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
  int error = 0;
  int32_t received = 0;
  for (;;) {
    received = sockets::ReceiveSome(socket, buffer, room, flags, error);
    if (received >= 0 || error != static_cast<int>(platform::kWsaEwouldblock)) break;
    if (!sockets::WaitUntil(socket, false, deadline)) {
      WriteLogLine("x_recv.select() timeout");
      return -2;
    }
  }
  if (received == 0) {
    WriteLogLine("s2=0");
  } else if (received < 0) {
    WriteLogLine(waited ? FormatText("x_recv.recv(): s2=%d err=%d", -1, error)
                        : FormatText("x_recv.recv() ret=%d err=%d", -1, error));
    platform::SetLastError(static_cast<uint32_t>(error));
    return -1;
  }
  return received;
}

}  // namespace qtl
