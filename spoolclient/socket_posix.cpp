// The socket transport on POSIX sockets. The socket is non-blocking from its
// creation to its close, so the only waits are poll()s, each bounded by the
// time-out; poll() also lets descriptors above FD_SETSIZE work in callers
// with many open files. Every send passes MSG_NOSIGNAL, so a peer that went
// away never raises SIGPIPE in the caller. The waits are the only places
// where a thread cancellation acts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "spoolclient/library_log.h"
#include "spoolclient/library_settings.h"
#include "spoolclient/library_state.h"
#include "spoolclient/socket_calls.h"
#include "spoolclient/text_format.h"
#include "spoolclient/transport.h"
#include "support/platform/clock.h"
#include "support/platform/system_info.h"
#include "support/platform/thread_cancel.h"
#include "support/platform/win_error.h"
#include "support/system_helpers.h"

namespace qtl {

namespace {

// The version a caller asks the socket layer for, and what it reports.
constexpr int kSocketsMajor = 2;
constexpr int kSocketsMinor = 2;

int LastSocketError() { return static_cast<int>(platform::WsaErrorFromErrno(errno)); }

// Waits until `socket` is ready for `events` or `deadline` (monotonic
// milliseconds) passes. A signal interrupting the wait shortens nothing and
// stretches nothing: the next wait is for what remains. Returns the events
// reported, 0 when the time ran out or the wait failed.
short WaitReady(int socket, short events, uint64_t deadline) {
  for (;;) {
    int slice = -1;
    if (deadline != sockets::kNoDeadline) {
      const uint64_t now = platform::MonotonicMilliseconds();
      if (now >= deadline) return 0;
      const uint64_t remaining = deadline - now;
      slice = remaining > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(remaining);
    }
    struct pollfd entry {};
    entry.fd = socket;
    entry.events = events;
    int rc = 0;
    {
      platform::CancellableWait cancellable;
      rc = ::poll(&entry, 1, slice);
    }
    if (rc == 1) return entry.revents;
    if (rc < 0 && errno != EINTR) return 0;
  }
}

// The result of one non-blocking call: the count, or -1 with the error.
int32_t Outcome(ssize_t n, int& error) {
  if (n >= 0) return static_cast<int32_t>(n);
  error = LastSocketError();
  return -1;
}

// Connects the non-blocking `fd`; 0 or the errno of the failure. With a
// time-out above 0 the wait for the handshake is bounded by it (a full
// accept queue would otherwise hold the caller for the system's own limit of
// minutes) and ETIMEDOUT reports its end; 0 keeps the system's limit. Only a
// failed handshake is asked for its error: a plain "writable" is success.
int ConnectWithin(int fd, const struct sockaddr_in& address, int32_t timeoutSec) {
  if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) == 0) return 0;
  int error = errno;
  if (error != EINPROGRESS && error != EINTR) return error;
  const uint64_t deadline = timeoutSec > 0 ? sockets::DeadlineAfter(timeoutSec) : sockets::kNoDeadline;
  const short ready = WaitReady(fd, POLLOUT, deadline);
  if (ready == 0) return ETIMEDOUT;
  if ((ready & (POLLERR | POLLHUP)) == 0) return 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  return error;
}

// A socket numbered 0, 1 or 2 (the caller closed its standard streams) is
// moved above them before it connects, so nothing the process prints to
// its standard streams can ever reach the back end through it.
int MoveAboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace

bool StartSockets() {
  if (SocketsStarted()) return true;
  // Nothing to start on this platform; the state and the trace stay, so that
  // callers and diagnostics see what they see elsewhere.
  if (MarkSocketsStarted()) {
    WriteTraceLine(FormatText("Got sockets version %d.%d, high=%d.%d, %s (%s)", kSocketsMajor, kSocketsMinor,
                              kSocketsMajor, kSocketsMinor, "POSIX sockets", "Running"));
  }
  return true;
}

void StopSockets() { MarkSocketsStopped(); }

int32_t ConnectToSpooler(const std::string& host, uint16_t port, int32_t timeoutSec) {
  WriteTraceLine("Calling socket()...");
  // Non-blocking for the whole call: every wait is a bounded poll, and no
  // step needs the mode switched back and forth.
  const int fd = MoveAboveStandardStreams(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd < 0) {
    WriteLogLine(FormatText("socket() error %d", LastSocketError()));
    return -2;
  }
  SocketOwner owner(fd);

  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  WriteTraceLine("Calling inet_addr()...");
  struct in_addr dotted {};
  bool found = false;
  if (::inet_aton(host.c_str(), &dotted) != 0) {
    // A reverse lookup of a dotted address could only give the same address
    // back, so no name-service query is sent for it.
    WriteTraceLine("Calling gethostbyaddr()...");
    address.sin_addr = dotted;
    found = true;
  }
  if (!found) {
    WriteTraceLine("Calling gethostbyname()...");
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* results = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &results);
    if (rc != 0 || results == nullptr) {
      WriteLogLine(FormatText("gethostbyname() error %d", static_cast<int>(platform::WsaErrorFromAddrInfo(rc))));
      if (results != nullptr) ::freeaddrinfo(results);
      return -3;
    }
    address.sin_addr = reinterpret_cast<const struct sockaddr_in*>(results->ai_addr)->sin_addr;
    ::freeaddrinfo(results);
  }

  WriteTraceLine("Calling connect()...");
  const int error = ConnectWithin(fd, address, timeoutSec);
  if (error == 0) return owner.release();  // the call closes it when done
  errno = error;
  const int wsaError = LastSocketError();
  WriteLogLine(FormatText("connect(to %s, port %d) error %d", host.c_str(), static_cast<int>(static_cast<int16_t>(port)),
                          wsaError));
  if (!ReadNoShowMessages()) {
    platform::ShowMessageBox("qtlapi.dll", FormatText("windows socket error %d", wsaError), MB_OK);
  }
  return kConnectFailureBase + wsaError;
}

namespace sockets {

int32_t PeekOne(int32_t socket, int& error) {
  char probe = 0;
  return Outcome(::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT), error);
}

int32_t SendSome(int32_t socket, const char* data, std::size_t size, int32_t flags, int& error) {
  ssize_t n = 0;
  do {
    n = ::send(socket, data, size, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return Outcome(n, error);
}

int32_t ReceiveSome(int32_t socket, void* buffer, std::size_t size, int32_t flags, int& error) {
  ssize_t n = 0;
  do {
    n = ::recv(socket, buffer, size, flags | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return Outcome(n, error);
}

bool WaitUntil(int32_t socket, bool forWriting, uint64_t deadline) {
  return WaitReady(socket, forWriting ? POLLOUT : POLLIN, deadline) != 0;
}

}  // namespace sockets

void CloseSocket(int32_t socket) {
  // No orderly shutdown first: the call is over, whatever the peer still sends.
  ::close(socket);
}

}  // namespace qtl
