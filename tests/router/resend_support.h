#pragma once
// What the tests of held and kept jobs share: the built router and resend
// command in a sandbox, against the scripted loopback spooler.
#include <string>
#include <vector>

#include "tests/router/router_sandbox.h"
#include "tests/spoolclient/fake_spooler.h"

namespace router_test {

inline constexpr char kStamp[] = "2025-03-14 10:20:30";

spooltest::FakeBehaviour Answer(int32_t status);

// The router's switches as the setup tool stores them; an empty value
// leaves the switch out.
void SetSwitches(const RouterSandbox& sandbox, const std::string& keepFailedSends,
                 const std::string& deliverPastFailures = "");
inline void SetKeeping(const RouterSandbox& sandbox, const std::string& value) { SetSwitches(sandbox, value); }

std::string HeldFolder(const RouterSandbox& sandbox);
// The held folder's files ending in `extension`, as full paths, sorted.
std::vector<std::string> Held(const RouterSandbox& sandbox, const std::string& extension);

// Runs the built resend command in the sandbox.
RouterRun Resend(RouterSandbox& sandbox, const std::vector<std::string>& arguments, const Environment& extra = {});

// A closed loopback port: a spooler that was there and is gone.
std::string ClosedServer();

std::vector<std::string> Bodies(spooltest::FakeSpooler& spooler);

}  // namespace router_test
