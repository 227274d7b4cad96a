// The stand-in's sockets, threads and stop signals. A new connection waits
// without a thread until its 64-byte request header is in, gathered by the
// main loop (see waiting_connections_posix.h); only then does it take one of
// the maxClients slots (a thread and a fixed 64 KB buffer). Every request
// must be whole by a fixed time after its accept, so neither silent nor
// trickling clients hold a place for long. Bodies stream to disk, so memory
// stays bounded by the number of clients, never by the size of a body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "spoolclient/wire_format.h"
#include "standins/spooler/request_store.h"
#include "standins/spooler/spooler_server.h"
#include "standins/spooler/waiting_connections_posix.h"
#include "support/platform/clock.h"
#include "support/platform/file_handle.h"
#include "support/platform/files.h"
#include "support/platform/socket_io.h"

namespace standin {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A client that reads nothing of its reply for this long is dropped.
constexpr int kSendSeconds = 120;

std::mutex gOutputMutex;

void Report(const std::string& line) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The status for a request: a matching --fail rule's, else 0.
bool FindFailure(const StandinOptions& options, const qtl::RequestHeader& header, int32_t& status) {
  const std::string id = IdText(header);
  const std::string command = std::to_string(header.command);
  for (const auto& rule : options.failRules) {
    if (rule.key == id || rule.key == command) {
      status = rule.status;
      return true;
    }
  }
  return false;
}

// Waits up to `deadline` (monotonic ms) for more of the body and takes it;
// 0 when the peer closed, failed or the deadline passed.
ssize_t ReceiveBefore(int fd, char* buffer, std::size_t size, uint64_t deadline) {
  for (;;) {
    const uint64_t now = platform::MonotonicMilliseconds();
    if (now >= deadline) return 0;
    struct pollfd entry = {fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return n < 0 ? 0 : n;
  }
}

void ServeConnection(int fd, const unsigned char* headerBytes, uint64_t deadline, const StandinOptions& options,
                     RequestStore& store) {
  struct timeval sendLimit {};
  sendLimit.tv_sec = kSendSeconds;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);

  ReceivedRequest request;
  request.header = qtl::DecodeRequestHeader(headerBytes);

  platform::FileHandle body;
  uint32_t number = 0;
  if (!store.CreateBody(body, number)) {
    Report("cannot store a request body");
    return;
  }
  const int64_t announced = request.header.length > 0 ? request.header.length : 0;
  std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  bool stored = true;
  while (request.received < announced) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(kBufferSize), announced - request.received));
    // A byte now and then does not stretch the request's deadline.
    const ssize_t n = ReceiveBefore(fd, buffer.get(), want, deadline);
    if (n <= 0) break;
    if (stored && !platform::WriteAll(body.get(), buffer.get(), static_cast<std::size_t>(n))) stored = false;
    request.received += n;
  }
  body.Close();
  request.complete = request.received == announced && stored;

  std::string replyBody;
  if (request.complete) {
    if (!FindFailure(options, request.header, request.status)) {
      request.status = 0;
      replyBody = options.reply;
    }
  }
  store.PublishHeader(number, request);
  Report(RequestStore::NumberText(number) + " command=" + std::to_string(request.header.command) +
         " id=" + EscapedText(IdText(request.header)) + " length=" + std::to_string(request.header.length) +
         " received=" + std::to_string(request.received) +
         (request.complete ? " status=" + std::to_string(request.status) : std::string(" incomplete")));
  if (!request.complete) return;

  unsigned char replyHeader[qtl::kReplyHeaderSize];
  qtl::ReplyHeader reply;
  reply.status = request.status;
  reply.length = request.status == 0 ? static_cast<int32_t>(replyBody.size()) : 0;
  qtl::EncodeReplyHeader(reply, replyHeader);
  if (!platform::SendAll(fd, replyHeader, sizeof replyHeader)) return;
  if (reply.length > 0) platform::SendAll(fd, replyBody.data(), replyBody.size());
}

struct Worker {
  platform::FileHandle socket;
  unsigned char header[qtl::kRequestHeaderSize] = {};
  uint64_t deadline = 0;
  std::atomic<bool> done{false};
  std::thread thread;
};

// Blocks the stop signals in every thread (the workers inherit the mask), so
// that only the signalfd sees them.
bool BlockStopSignals(sigset_t& signals) {
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return ::pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
}

bool WritePortFile(const std::string& path, uint16_t port) {
  // The whole file appears at once: a reader never sees it half-written.
  return platform::ReplaceFileAtomically(path, std::to_string(port) + "\n", 0644);
}

}  // namespace

int RunSpoolerServer(const StandinOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  RequestStore store(options.outFolder);
  std::string error;
  if (!store.Prepare(error)) {
    std::fprintf(stderr, "spooler-standin: %s\n", error.c_str());
    return 1;
  }

  sigset_t stopSignals;
  if (!BlockStopSignals(stopSignals)) {
    std::perror("spooler-standin: pthread_sigmask");
    return 1;
  }
  platform::FileHandle signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC));
  platform::FileHandle wakeup(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (signals.get() < 0 || wakeup.get() < 0) {
    std::perror("spooler-standin: signalfd/eventfd");
    return 1;
  }

  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.port);
  if (::inet_pton(AF_INET, options.address.c_str(), &address.sin_addr) != 1) {
    std::fprintf(stderr, "spooler-standin: not an IPv4 address: %s\n", options.address.c_str());
    return 1;
  }
  platform::FileHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int reuse = 1;
  if (listener.get() < 0 || ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      ::bind(listener.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 128) != 0) {
    std::fprintf(stderr, "spooler-standin: cannot listen on %s:%u: %s\n", options.address.c_str(),
                 static_cast<unsigned>(options.port), std::strerror(errno));
    return 1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener.get(), reinterpret_cast<struct sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);
  if (!options.portFile.empty() && !WritePortFile(options.portFile, port)) {
    std::fprintf(stderr, "spooler-standin: cannot write %s\n", options.portFile.c_str());
    return 1;
  }
  Report("spooler-standin listening on " + options.address + ":" + std::to_string(port) + ", storing in " +
         options.outFolder);

  std::list<Worker> workers;
  // True when a slot's connection ended, freeing its descriptors.
  auto reapFinished = [&workers]() {
    bool reaped = false;
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = workers.erase(it);
        reaped = true;
      } else {
        ++it;
      }
    }
    return reaped;
  };

  auto startWorker = [&](WaitingConnection& ready) {
    workers.emplace_back();
    Worker& worker = workers.back();
    worker.socket = std::move(ready.socket);
    std::memcpy(worker.header, ready.header, sizeof worker.header);
    worker.deadline = ready.deadline;
    const int wakeFd = wakeup.get();
    worker.thread = std::thread([&worker, &options, &store, wakeFd]() {
      ServeConnection(worker.socket.get(), worker.header, worker.deadline, options, store);
      worker.done.store(true);
      const uint64_t one = 1;
      static_cast<void>(::write(wakeFd, &one, sizeof one));
    });
  };

  WaitingConnections waiting(options.maxClients, static_cast<uint64_t>(options.requestSeconds) * 1000);
  std::vector<struct pollfd> entries;
  for (;;) {
    if (reapFinished()) waiting.ResumeAccepting();
    // Whole headers take free slots in arrival order; connections whose
    // header is not whole by their deadline are dropped.
    const uint64_t now = platform::MonotonicMilliseconds();
    WaitingConnection ready;
    while (static_cast<int>(workers.size()) < options.maxClients && waiting.TakeComplete(now, ready)) {
      startWorker(ready);
    }
    const uint64_t nextDeadline = waiting.DropExpired(now);

    entries.assign(3, pollfd{});
    entries[0].fd = signals.get();
    entries[0].events = POLLIN;
    entries[1].fd = wakeup.get();
    entries[1].events = POLLIN;
    entries[2].fd = listener.get();
    entries[2].events = waiting.accepting() ? POLLIN : 0;
    waiting.AddPollEntries(entries);
    const int timeoutMs = nextDeadline == 0 ? -1 : static_cast<int>(nextDeadline - now);
    if (::poll(entries.data(), entries.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      std::perror("spooler-standin: poll");
      break;
    }
    if (entries[0].revents & POLLIN) break;
    if (entries[1].revents & POLLIN) {
      uint64_t count = 0;
      static_cast<void>(::read(wakeup.get(), &count, sizeof count));
    }
    waiting.GatherFrom(entries, 3);
    if (entries[2].revents & POLLIN) waiting.AcceptFrom(listener.get(), platform::MonotonicMilliseconds());
  }

  // Stop: no new connections; cut the open ones so their threads end now.
  ::shutdown(listener.get(), SHUT_RDWR);
  for (auto& worker : workers) ::shutdown(worker.socket.get(), SHUT_RDWR);
  for (auto& worker : workers) worker.thread.join();
  Report("spooler-standin stopped");
  return 0;
}

}  // namespace standin
