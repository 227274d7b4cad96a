#pragma once
// Accepted connections that hold no slot yet. Their 64-byte headers are
// gathered without a thread, each request must be whole by its deadline, and
// their number is capped by the descriptors the process may open: when the
// cap, or the limit itself, is reached, the oldest connection that has not
// sent its whole header makes way, so idle connections never keep a real
// client out.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "spoolclient/wire_format.h"
#include "support/platform/file_handle.h"

namespace standin {

struct WaitingConnection {
  platform::FileHandle socket;
  unsigned char header[qtl::kRequestHeaderSize] = {};
  std::size_t got = 0;
  uint64_t deadline = 0;  // monotonic ms by which the whole request must be in
  uint64_t headerAt = 0;  // when the header became whole
  bool complete() const { return got == sizeof header; }
};

// How many connections may wait, from the process's descriptor limit, when
// each of `slots` slots holds a socket and a file beside them.
std::size_t WaitingCapFromDescriptorLimit(int slots);

class WaitingConnections {
 public:
  WaitingConnections(int slots, uint64_t requestMs);

  // Accepts one pending connection from `listener`, making room first.
  void AcceptFrom(int listener, uint64_t now);
  // False while no descriptor is left and no connection could make way:
  // the listener is then left alone until a slot's connection ends.
  bool accepting() const { return accepting_; }
  void ResumeAccepting() { accepting_ = true; }

  // Drops the connections whose header is not whole by their deadline;
  // returns the nearest deadline still ahead (0: none).
  uint64_t DropExpired(uint64_t now);

  // Takes the longest-waiting connection with a whole header (false when
  // none). Its deadline moves on by the time it waited for a slot: that
  // wait is the stand-in's, not the client's.
  bool TakeComplete(uint64_t now, WaitingConnection& taken);

  // Appends a poll entry for each connection still sending its header, then,
  // after the poll, takes what arrived (the entries from `first` on).
  void AddPollEntries(std::vector<struct pollfd>& entries);
  void GatherFrom(const std::vector<struct pollfd>& entries, std::size_t first);

 private:
  using Iterator = std::list<WaitingConnection>::iterator;

  // Drops the oldest connections without a whole header until one more
  // fits under the cap; false when those left all have one.
  bool MakeRoom();
  void Drop(Iterator connection);

  std::list<WaitingConnection> waiting_;
  std::vector<Iterator> polled_;
  int slots_;
  std::size_t cap_;
  uint64_t requestMs_;
  bool accepting_ = true;
};

}  // namespace standin
