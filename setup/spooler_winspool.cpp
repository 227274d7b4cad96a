// The Windows spooler behind the spooler interface (the only file that
// speaks to winspool). The wide forms of the calls carry the layer's UTF-8
// names whole, Greek printer names included, whatever the ANSI code page.
#include <windows.h>
#include <winspool.h>

#include <map>
#include <mutex>
#include <vector>

#include "setup/system_spooler.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"

namespace setup {

namespace {

// Copies the thread's Windows error into the platform layer's last-error slot, so callers of the
// spooler interface read failures the same way on every platform; returns false so a failing call
// can end with a single return.
bool FailWithLastError() {
  platform::SetLastError(::GetLastError());
  return false;
}

// Winspool may leave optional string fields null; these become empty UTF-8 strings rather than
// being dereferenced.
std::string Text(const wchar_t* text) { return text == nullptr ? std::string() : platform::Narrow(text); }

// Runs an Enum/Get call that fills a buffer of the size it asks for; the
// size may grow between the two calls, so it asks again.
template <typename Call>
bool FillBuffer(std::vector<BYTE>& buffer, Call call) {
  // At most eight rounds. The first call passes a null buffer of size 0 and normally only learns
  // the size. Each ERROR_INSUFFICIENT_BUFFER resizes the buffer to `needed` and tries again. If
  // all eight rounds fail, the error left from the last round is reported.
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD needed = 0;
    if (call(buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) return true;
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FailWithLastError();
    // assign zero-fills and replaces the old contents, so any pointer into the previous buffer is
    // invalid from here on.
    buffer.assign(needed, 0);
  }
  return FailWithLastError();
}

// Keeps each winspool HANDLE in a map under a 64-bit id carried by the caller's SpoolerHandle, so
// no raw HANDLE leaves this class. Each call that takes a handle first resolves the id under the
// mutex, and an unknown or closed id fails with the invalid-handle error.
class WinspoolSpooler : public Spooler {
 public:
  // Closes the handles that callers never closed. No lock is taken here, so no other call may be
  // running on the object while it is destroyed.
  ~WinspoolSpooler() override {
    for (const auto& [id, handle] : handles_) ::ClosePrinter(handle);
  }

  // Level 5 of local printers gives the name, port, attributes and two timeouts. The structs and
  // the strings they point to all live in `buffer`, so each entry is converted to an owned record
  // before the buffer is freed.
  bool EnumPrinters(std::vector<PrinterRecord>& printers) override {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
          return ::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, data, size, needed, &count);
        })) {
      return false;
    }
    // The caller's list is cleared only after enumeration succeeded, so a failure leaves the old
    // contents in place.
    printers.clear();
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) printers.push_back(RecordOf(info[i]));
    return true;
  }

  // A null server name enumerates the local machine's ports; level 2 adds the monitor, the
  // description and the port-type bits.
  bool EnumPorts(std::vector<PortRecord>& ports) override {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
          return ::EnumPortsW(nullptr, 2, data, size, needed, &count);
        })) {
      return false;
    }
    ports.clear();
    const auto* info = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      ports.push_back(PortRecord{Text(info[i].pPortName), Text(info[i].pMonitorName), Text(info[i].pDescription),
                                 info[i].fPortType});
    }
    return true;
  }

  // The winspool handle is opened before the lock is taken, so a slow open does not hold up other
  // calls; only the id allocation and the map insert are serialised. Ids start at 1 and only grow,
  // so a closed id is never handed out again.
  bool OpenPrinter(const std::string& name, uint32_t desiredAccess, SpoolerHandle& handle) override {
    std::wstring wide = platform::Widen(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, desiredAccess};
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(wide.data(), &printer, &defaults)) return FailWithLastError();
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t id = nextId_++;
    handles_[id] = printer;
    Attach(handle, id);
    return true;
  }

  bool GetPrinter(const SpoolerHandle& handle, PrinterRecord& record) override {
    const HANDLE printer = Lookup(handle.id());
    if (printer == nullptr) return false;
    std::vector<BYTE> buffer;
    if (!FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
          return ::GetPrinterW(printer, 5, data, size, needed);
        })) {
      return false;
    }
    // The single level-5 record sits at the start of the buffer, with its strings stored after it.
    record = RecordOf(*reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data()));
    return true;
  }

  // Tries the narrow level-5 update first. `name` and `port` must outlive both SetPrinterW calls,
  // because the structs only point into them.
  bool SetPrinter(const SpoolerHandle& handle, const PrinterRecord& record) override {
    const HANDLE printer = Lookup(handle.id());
    if (printer == nullptr) return false;
    std::wstring name = platform::Widen(record.printerName);
    std::wstring port = platform::Widen(record.portName);
    PRINTER_INFO_5W info{name.data(), port.data(), record.attributes, record.deviceNotSelectedTimeout,
                         record.transmissionRetryTimeout};
    if (::SetPrinterW(printer, 5, reinterpret_cast<BYTE*>(&info), 0)) return true;
    // Spoolers that take the port only in the full record (Wine's refuses
    // level 5 with 124) get the same change at level 2: the printer as it
    // is, with only its port list replaced.
    if (::GetLastError() != ERROR_INVALID_LEVEL) return FailWithLastError();
    // Reads the current level-2 record, so every field except the port is written back unchanged.
    std::vector<BYTE> buffer;
    if (!FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
          return ::GetPrinterW(printer, 2, data, size, needed);
        })) {
      return false;
    }
    auto* full = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    full->pPortName = port.data();
    full->pSecurityDescriptor = nullptr;  // unchanged
    if (!::SetPrinterW(printer, 2, buffer.data(), 0)) return FailWithLastError();
    return true;
  }

  // `false` means the XcvDataW call itself failed. Otherwise `status` receives the monitor's own
  // answer, which the caller must still check.
  bool XcvData(const SpoolerHandle& handle, const std::string& command, const std::vector<uint8_t>& input,
               uint32_t& status) override {
    const HANDLE channel = Lookup(handle.id());
    if (channel == nullptr) return false;
    // Copied into a mutable buffer because XcvDataW takes a non-const input pointer.
    std::vector<BYTE> data(input.begin(), input.end());
    BYTE output[4] = {};
    DWORD needed = 0;
    DWORD answer = 0;
    if (!::XcvDataW(channel, platform::Widen(command).c_str(), data.empty() ? nullptr : data.data(),
                    static_cast<DWORD>(data.size()), output, 0, &needed, &answer)) {
      return FailWithLastError();
    }
    status = answer;
    return true;
  }

 protected:
  // The id is removed under the lock, but ClosePrinter runs after the lock is released. A second
  // close of the same id finds nothing and reports invalid handle instead of closing the handle
  // twice.
  bool CloseHandle(uint64_t id) override {
    HANDLE printer = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = handles_.find(id);
      if (found == handles_.end()) {
        platform::SetLastError(platform::kErrorInvalidHandle);
        return false;
      }
      printer = found->second;
      handles_.erase(found);
    }
    if (!::ClosePrinter(printer)) return FailWithLastError();
    return true;
  }

 private:
  // Shared by EnumPrinters and GetPrinter, so both report the same fields in the same form.
  static PrinterRecord RecordOf(const PRINTER_INFO_5W& info) {
    return PrinterRecord{Text(info.pPrinterName), Text(info.pPortName), info.Attributes,
                         info.DeviceNotSelectedTimeout, info.TransmissionRetryTimeout};
  }

  // An unknown id returns nullptr with the invalid-handle error already set, so callers can simply
  // return false.
  HANDLE Lookup(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = handles_.find(id);
    if (found != handles_.end()) return found->second;
    platform::SetLastError(platform::kErrorInvalidHandle);
    return nullptr;
  }

  // Guards `handles_` and `nextId_`; the winspool calls themselves run outside it.
  std::mutex mutex_;
  std::map<uint64_t, HANDLE> handles_;
  uint64_t nextId_ = 1;
};

}  // namespace

// The Windows factory behind the spooler interface; each call returns a new spooler with an empty
// handle map.
std::unique_ptr<Spooler> CreateSystemSpooler() { return std::make_unique<WinspoolSpooler>(); }

}  // namespace setup
