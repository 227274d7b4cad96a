// The CUPS implementation of the spooler interface (the only file that
// speaks to libcups).
#include "setup/spooler_cups.h"
#include "setup/system_spooler.h"

#include <cups/cups.h>

#include <cstdlib>
#include <map>

#include "setup/monitor_ports.h"
#include "setup/port_list.h"
#include "setup/port_uri.h"
#include "support/platform/case_fold.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"

#ifndef CORVANTA_CUPS_SERVERBIN
// This is the build-time default for the CUPS server binary folder; MonitorBackendFolder appends
// "/backend" to it unless an environment variable overrides it.
#define CORVANTA_CUPS_SERVERBIN "/usr/lib/cups"
#endif

namespace setup {

namespace {

// libcups remembers the server it first used; forgetting it makes every
// connection follow the current CUPS_SERVER, as a new process would.
const char* CurrentServer() {
  cupsSetServer(nullptr);
  return cupsServer();
}

// Owner of one connection to the CUPS server.
class CupsConnection {
 public:
  // Connects to the current server on the IPP port with any address family, blocking, and a 30000
  // ms timeout. On failure http_ stays null, which Send checks.
  CupsConnection()
      : http_(httpConnect2(CurrentServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr)) {}
  ~CupsConnection() {
    if (http_ != nullptr) httpClose(http_);
  }
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_;
};

// Owner of one IPP message.
class IppMessage {
 public:
  explicit IppMessage(ipp_t* ipp = nullptr) : ipp_(ipp) {}
  ~IppMessage() {
    if (ipp_ != nullptr) ippDelete(ipp_);
  }
  IppMessage(const IppMessage&) = delete;
  IppMessage& operator=(const IppMessage&) = delete;
  ipp_t* get() const { return ipp_; }
  // Gives up ownership without deleting, for handing the message to a call that frees it.
  ipp_t* release() {
    ipp_t* ipp = ipp_;
    ipp_ = nullptr;
    return ipp;
  }

 private:
  ipp_t* ipp_;
};

// Folds IPP statuses into the Windows-style codes the setup tool shows. Example: a forbidden or
// unauthenticated reply becomes access denied, and any unlisted status becomes a general failure.
uint32_t Win32ErrorFromIpp(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
      return kErrorInvalidPrinterName;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return platform::kErrorAccessDenied;
    case IPP_STATUS_ERROR_BAD_REQUEST:
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
      return platform::kErrorInvalidParameter;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
    case IPP_STATUS_ERROR_DEVICE:
    case IPP_STATUS_ERROR_TEMPORARY:
      return kErrorServerUnavailable;
    default:
      return platform::kErrorGenFailure;
  }
}

// Lets a bool method set the last error and fail in one return statement.
bool FailWith(uint32_t error) {
  platform::SetLastError(error);
  return false;
}

// Sends `request` (taken over) to `resource` and answers the response, or null with the
// last error set. A "not found" answer counts as a response when
// `notFoundIsEmpty` is set.
ipp_t* Send(ipp_t* request, const char* resource, bool notFoundIsEmpty = false) {
  // The request is held here until the connection exists, so it is freed if connecting fails.
  IppMessage owned(request);
  CupsConnection connection;
  if (connection.get() == nullptr) {
    FailWith(kErrorServerUnavailable);
    return nullptr;
  }
  // cupsDoRequest frees the request itself, which is why it is released beforehand.
  IppMessage response(cupsDoRequest(connection.get(), owned.release(), resource));
  // The status is read at once, before any other libcups call can replace it.
  const ipp_status_t status = cupsLastError();
  if (response.get() == nullptr) {
    // No response while the status claims OK still means the server was not reached.
    FailWith(status == IPP_STATUS_OK ? kErrorServerUnavailable : Win32ErrorFromIpp(status));
    return nullptr;
  }
  // Codes above the last successful status are errors. With notFoundIsEmpty a not-found reply is
  // kept, so a server with no printers lists none.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && !(notFoundIsEmpty && status == IPP_STATUS_ERROR_NOT_FOUND)) {
    FailWith(Win32ErrorFromIpp(status));
    return nullptr;
  }
  return response.release();
}

// A request with its operation attributes begun; the caller adds the rest in
// group order (operation, then printer).
ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri = {}) {
  ipp_t* request = ippNewRequest(operation);
  if (!printerUri.empty()) {
    // ippNewRequest has already added charset and language, so printer-uri follows them, as IPP
    // requires.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  }
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

std::string PrinterUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  // The name is percent-encoded and addressed to localhost on the IPP port. Example: a queue named
  // Office A ends in /printers/Office%20A.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  return uri;
}

// Reads the printer records of a response, one per printer group.
std::vector<PrinterRecord> PrintersOf(ipp_t* response, bool localOnly) {
  std::vector<PrinterRecord> printers;
  ipp_attribute_t* attribute = ippFirstAttribute(response);
  while (attribute != nullptr) {
    while (attribute != nullptr && ippGetGroupTag(attribute) != IPP_TAG_PRINTER) attribute = ippNextAttribute(response);
    if (attribute == nullptr) break;
    PrinterRecord record;
    int type = 0;
    // Reads one printer's attributes. The loop ends on the first attribute of another group, which
    // the outer loop then starts from.
    for (; attribute != nullptr && ippGetGroupTag(attribute) == IPP_TAG_PRINTER; attribute = ippNextAttribute(response)) {
      const char* name = ippGetName(attribute);
      if (name == nullptr) continue;
      const std::string attributeName = name;
      if (attributeName == "printer-name") {
        const char* value = ippGetString(attribute, 0, nullptr);
        record.printerName = value != nullptr ? value : "";
      } else if (attributeName == "device-uri") {
        const char* value = ippGetString(attribute, 0, nullptr);
        // The URI is stored as a port name, so a monitor URI reads as its bare port.
        record.portName = PortFromDeviceUri(value != nullptr ? value : "");
      } else if (attributeName == "printer-type") {
        type = ippGetInteger(attribute, 0);
      }
    }
    // Groups without a printer-name are dropped.
    if (record.printerName.empty()) continue;
    // Remote queues and classes are left out when only local printers are wanted.
    if (localOnly && (type & (CUPS_PRINTER_REMOTE | CUPS_PRINTER_CLASS)) != 0) continue;
    printers.push_back(record);
  }
  return printers;
}

// There are three names here, matching the count passed to ippAddStrings.
const char* const kPrinterAttributes[] = {"printer-name", "device-uri", "printer-type"};

bool QueryPrinter(const std::string& name, PrinterRecord& record) {
  ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name));
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kPrinterAttributes);
  IppMessage response(Send(request, "/"));
  if (response.get() == nullptr) return false;
  const std::vector<PrinterRecord> printers = PrintersOf(response.get(), false);
  // A reply with no printer group counts as an unknown printer.
  if (printers.empty()) return FailWith(kErrorInvalidPrinterName);
  record = printers.front();
  return true;
}

// Keeps a map from handle ids to what was opened: either a printer, under the name the server
// reported, or the monitor channel. Printer state is not cached; each GetPrinter asks the server
// again.
class CupsSpooler : public Spooler {
 public:
  bool EnumPrinters(std::vector<PrinterRecord>& printers) override {
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kPrinterAttributes);
    // A not-found reply is taken as no printers, which gives an empty list.
    IppMessage response(Send(request, "/", true));
    if (response.get() == nullptr) return false;
    printers = PrintersOf(response.get(), true);
    return true;
  }

  bool EnumPorts(std::vector<PortRecord>& ports) override {
    // The fallback port always comes first; monitor ports are added only when the backend file
    // exists.
    std::vector<PortRecord> found{PortRecord{kFallbackPortName, "Local Port", "Local Port", 0}};
    if (MonitorBackendInstalled()) {
      std::vector<std::string> names;
      const long result = ListMonitorPorts(names);
      if (result != 0) return FailWith(static_cast<uint32_t>(result));
      for (const auto& name : names) found.push_back(PortRecord{name, kMonitorName, kMonitorName, 0});
    }
    ports = std::move(found);
    return true;
  }

  // The access mask is not used, and a printer must exist on the server for the open to succeed.
  bool OpenPrinter(const std::string& name, uint32_t, SpoolerHandle& handle) override {
    Target target;
    if (name == kMonitorChannelName) {
      if (!MonitorBackendInstalled()) return FailWith(kErrorInvalidPrinterName);
      target.channel = true;
      target.name = name;
    } else {
      if (name.empty()) return FailWith(kErrorInvalidPrinterName);
      PrinterRecord record;
      if (!QueryPrinter(name, record)) return false;
      target.name = record.printerName;
    }
    // Ids start at 1 and only grow, so a closed id is not handed out again.
    const uint64_t id = nextId_++;
    targets_[id] = target;
    Attach(handle, id);
    return true;
  }

  bool GetPrinter(const SpoolerHandle& handle, PrinterRecord& record) override {
    const Target* target = PrinterTarget(handle);
    if (target == nullptr) return false;
    return QueryPrinter(target->name, record);
  }

  bool SetPrinter(const SpoolerHandle& handle, const PrinterRecord& record) override {
    const Target* target = PrinterTarget(handle);
    if (target == nullptr) return false;
    // A queue has exactly one device.
    const std::vector<std::string> ports = SplitPortList(record.portName);
    // Example: a list of two ports is refused with invalid parameter.
    if (ports.size() != 1) return FailWith(platform::kErrorInvalidParameter);
    ipp_t* request = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, PrinterUri(target->name));
    // Only device-uri is changed; the other record fields are not sent.
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, DeviceUriFromPort(ports[0]).c_str());
    IppMessage response(Send(request, "/admin/"));
    return response.get() != nullptr;
  }

  // Only monitor-channel handles are accepted, and the port name decoded from input must not be
  // empty.
  bool XcvData(const SpoolerHandle& handle, const std::string& command, const std::vector<uint8_t>& input,
               uint32_t& status) override {
    const auto it = targets_.find(handle.id());
    if (!handle.valid() || it == targets_.end() || !it->second.channel) {
      return FailWith(platform::kErrorInvalidHandle);
    }
    std::string portName;
    if (!PortNameFromChannel(input, portName) || portName.empty()) return FailWith(platform::kErrorInvalidParameter);
    long result = 0;
    if (command == "AddPort") {
      result = AddMonitorPort(portName);
    } else if (command == "DeletePort") {
      result = DeleteMonitorPort(portName);
      // An unknown port is reported through status while the call itself succeeds, as the
      // in-memory spooler also does.
      if (result == static_cast<long>(kErrorUnknownPort)) {
        status = kErrorUnknownPort;
        return true;
      }
    } else {
      return FailWith(platform::kErrorInvalidParameter);
    }
    // Registry errors are passed on as the last error.
    if (result != 0) return FailWith(static_cast<uint32_t>(result));
    status = 0;
    return true;
  }

 protected:
  bool CloseHandle(uint64_t id) override {
    // Closing an id twice fails with invalid handle.
    if (targets_.erase(id) == 0) return FailWith(platform::kErrorInvalidHandle);
    return true;
  }

 private:
  struct Target {
    bool channel = false;
    std::string name;
  };

  // Rejects the monitor channel, so printer calls cannot run on it.
  const Target* PrinterTarget(const SpoolerHandle& handle) {
    const auto it = targets_.find(handle.id());
    if (!handle.valid() || it == targets_.end() || it->second.channel) {
      FailWith(platform::kErrorInvalidHandle);
      return nullptr;
    }
    return &it->second;
  }

  std::map<uint64_t, Target> targets_;
  uint64_t nextId_ = 1;
};

}  // namespace

std::unique_ptr<Spooler> CreateCupsSpooler() { return std::make_unique<CupsSpooler>(); }

// The system spooler in this build is the CUPS one.
std::unique_ptr<Spooler> CreateSystemSpooler() { return CreateCupsSpooler(); }

std::string MonitorBackendFolder() {
  // An empty variable is ignored, like an unset one.
  const char* folder = std::getenv("CORVANTA_CUPS_BACKEND_DIR");
  if (folder != nullptr && *folder != '\0') return folder;
  return std::string(CORVANTA_CUPS_SERVERBIN) + "/backend";
}

bool MonitorBackendInstalled() {
  // Installed means that a file named after the backend scheme exists in the backend folder.
  return platform::FileExists(platform::JoinPath(MonitorBackendFolder(), kMonitorBackendScheme));
}

}  // namespace setup
