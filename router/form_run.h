#pragma once
// The router's hidden form: created once per run, its creation handler runs
// the whole job. Nothing is ever shown except the syntax message and the
// message of an exception that no handler caught.
#include <cstdint>
#include <string>
#include <vector>

#include "router/held_companion.h"
#include "router/maicomm3.h"
#include "support/ansi_split.h"
#include "support/platform/pinned_folder.h"
#include "support/platform/shared_library.h"
#include "support/routing_record.h"

inline constexpr const char* kApplicationTitle = "rdx64 Handler Action";

class TFormRun {
 public:
  // `arguments` as the program received them (argument 0 is its own path).
  // Runs FormCreate, that is the whole job.
  explicit TFormRun(std::vector<AnsiString> arguments);
  // A form that runs nothing by itself: the resend command's, to finish
  // the records of a kept job with the router's own deliveries. `entry` is
  // the client library's, bound by the caller.
  explicit TFormRun(Maicomm3Function entry);
  // Runs FormDestroy.
  ~TFormRun();
  TFormRun(const TFormRun&) = delete;
  TFormRun& operator=(const TFormRun&) = delete;

  void FormCreate();
  void FormDestroy();

  // Looks the printer up in the routing table, dispatches the job to every
  // destination found and deletes the job file, unless a delivery that
  // leaves a file failed (then the job stays for another try).
  void RunJob();

  // What one delivery came to: whether it reached its destination, and the
  // send's result or the system error of a delivery of another kind.
  struct StepResult {
    bool delivered = false;
    int32_t result = 0;
  };
  // Delivers the job to one record's destination, as a run does.
  StepResult RunStep(const AnsiString& jobFile, const AnsiString& printerName, const HeldStep& step);

  // Appends one line to the day's log; drops it silently on any failure.
  // The last error is kept.
  void WriteLog(const AnsiString& message) noexcept;

  // A path in `folder` that no file has yet, made from the tick count and a
  // counter; creates the folder when missing. False (logged) when it cannot.
  bool MakeLocalCopyName(const AnsiString& folder, AnsiString& name);

  // Leaves a copy of the job (".dat") and its control file (".say") in the
  // proxy data folder for the forwarding process. False (logged) on failure.
  bool HandOffToProxy(const AnsiString& jobFile, const AnsiString& printerName, const AnsiString& hostPort);

  // Moves the job, as a ".ps" file, into the import folder of Quillet
  // instance `instance`. False (logged) on failure; the job then stays.
  bool ForwardToQuillet(const AnsiString& jobFile, int32_t instance);

  // A proxy data file name that no other allocation from the shared counter
  // file has ever had. False (logged where there is a reason) on failure.
  bool AllocateProxyDataFile(AnsiString& name);

  // True once the form has asked the application to end (always, after FormCreate).
  bool terminateRequested() const { return terminateRequested_; }

 private:
  // Delivers the job to every step in order, recording each in the held
  // folder first, and deletes the job once it is done with; or keeps it
  // where it is (an abort, a termination request) or in the held folder.
  void DeliverJob(const AnsiString& jobFile, const AnsiString& printerName, std::vector<HeldStep> steps);
  bool MakeLocalCopy(const AnsiString& jobFile, const AnsiString& folder);
  int32_t SendToSpooler(const AnsiString& jobFile, const AnsiString& printerName, const RoutingRecord& record);
  // Fills FDataDir on first use; false when there is no data folder.
  bool EnsureDataDir();

  Maicomm3Function FMaicomm3 = nullptr;
  platform::SharedLibrary FLibrary;
  AnsiString FDataDir;
  // The proxy data folder, opened (never through a link) by the first
  // allocation; every later step of a hand-off goes through it.
  platform::PinnedFolder proxyFolder_;

  std::vector<AnsiString> arguments_;
  bool terminateRequested_ = false;
};

// How often a delivery picks a new name when another router took the chosen
// one between the check and the copy or move.
inline constexpr int kNameRaceRetries = 1000;
