#include "standins/spooler/waiting_connections_posix.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "support/platform/clock.h"

namespace standin {

namespace {

// The standard streams, the signal, wake-up and listening descriptors, and
// whatever the C library opens on its own.
constexpr std::size_t kReservedDescriptors = 16;
// A slot holds its connection's socket and one file at a time (the body,
// then the header file while it is published).
constexpr std::size_t kDescriptorsPerSlot = 2;
// However many descriptors there are, each waiting connection costs memory.
constexpr std::size_t kMaxWaiting = 1024;

// Takes what has arrived of the header; false when the peer closed or failed.
bool GatherHeader(WaitingConnection& waiting) {
  for (;;) {
    const ssize_t n = ::recv(waiting.socket.get(), waiting.header + waiting.got, sizeof waiting.header - waiting.got,
                             MSG_DONTWAIT);
    if (n > 0) {
      waiting.got += static_cast<std::size_t>(n);
      if (waiting.complete()) waiting.headerAt = platform::MonotonicMilliseconds();
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

std::size_t WaitingCapFromDescriptorLimit(int slots) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMaxWaiting;
  const std::size_t reserved = kReservedDescriptors + kDescriptorsPerSlot * static_cast<std::size_t>(slots);
  if (limit.rlim_cur <= reserved) return 1;
  return std::min<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) - reserved, kMaxWaiting);
}

WaitingConnections::WaitingConnections(int slots, uint64_t requestMs)
    : slots_(slots), cap_(WaitingCapFromDescriptorLimit(slots)), requestMs_(requestMs) {}

void WaitingConnections::AcceptFrom(int listener, uint64_t now) {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    // The limit came before the cap (descriptors taken before the stand-in
    // started, or the system's table is full): the cap comes down to what
    // fits beside the slots' sockets and files, and the oldest idle
    // connections make way. Retrying at once while nothing can go would
    // only spin.
    const std::size_t before = waiting_.size();
    const std::size_t forSlots = kDescriptorsPerSlot * static_cast<std::size_t>(slots_);
    cap_ = before > forSlots ? before - forSlots : 1;
    if (!MakeRoom() || waiting_.size() == before) {
      accepting_ = false;
      return;
    }
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (fd < 0) return;
  platform::FileHandle socket(fd);
  // Full of connections that sent their whole header: the newcomer goes.
  if (!MakeRoom()) return;
  waiting_.emplace_back();
  waiting_.back().socket = std::move(socket);
  waiting_.back().deadline = now + requestMs_;
}

uint64_t WaitingConnections::DropExpired(uint64_t now) {
  uint64_t next = 0;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const auto current = it++;
    if (current->complete()) continue;
    if (now >= current->deadline) {
      Drop(current);
    } else if (next == 0 || current->deadline < next) {
      next = current->deadline;
    }
  }
  return next;
}

bool WaitingConnections::TakeComplete(uint64_t now, WaitingConnection& taken) {
  const auto ready = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& c) { return c.complete(); });
  if (ready == waiting_.end()) return false;
  taken = std::move(*ready);
  if (now > taken.headerAt) taken.deadline += now - taken.headerAt;
  waiting_.erase(ready);
  return true;
}

void WaitingConnections::AddPollEntries(std::vector<struct pollfd>& entries) {
  polled_.clear();
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->complete()) continue;
    entries.push_back(pollfd{it->socket.get(), POLLIN, 0});
    polled_.push_back(it);
  }
}

void WaitingConnections::GatherFrom(const std::vector<struct pollfd>& entries, std::size_t first) {
  for (std::size_t i = 0; i < polled_.size(); ++i) {
    if (entries[first + i].revents != 0 && !GatherHeader(*polled_[i])) Drop(polled_[i]);
  }
  polled_.clear();
}

bool WaitingConnections::MakeRoom() {
  auto oldest = waiting_.begin();
  while (waiting_.size() >= cap_) {
    while (oldest != waiting_.end() && oldest->complete()) ++oldest;
    if (oldest == waiting_.end()) return false;
    Drop(oldest++);
  }
  return true;
}

void WaitingConnections::Drop(Iterator connection) {
  waiting_.erase(connection);
  accepting_ = true;
}

}  // namespace standin
