/*
 * Helpers for the router tests of held and kept jobs. They build spooler replies, write the
 * router's switches as a registry export file in the sandbox's config folder, list the held
 * folder, run the resend program and then switch the sandbox back to the router, and collect the
 * bodies the fake spooler received.
 */
#include "tests/router/resend_support.h"

#include <algorithm>

namespace router_test {

spooltest::FakeBehaviour Answer(int32_t status) {
  spooltest::FakeBehaviour behaviour;
  behaviour.reply = spooltest::ReplyBytes(status, 0);
  return behaviour;
}

void SetSwitches(const RouterSandbox& sandbox, const std::string& keepFailedSends,
                 const std::string& deliverPastFailures) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[SOFTWARE\\Corvanta\\Stampline]\r\n";
  if (!keepFailedSends.empty()) text += "\"KeepFailedSends\"=" + keepFailedSends + "\r\n";
  if (!deliverPastFailures.empty()) text += "\"DeliverPastFailures\"=" + deliverPastFailures + "\r\n";
  // The file is rewritten whole on each call, so a switch left out here is also dropped from
  // whatever an earlier call wrote.
  WriteFileText(sandbox.configFolder() + "/hklm.reg", text);
}

std::string HeldFolder(const RouterSandbox& sandbox) { return sandbox.stampline() + "/held"; }

std::vector<std::string> Held(const RouterSandbox& sandbox, const std::string& extension) {
  std::vector<std::string> paths;
  for (const std::string& name : ListFolder(HeldFolder(sandbox))) {
    if (name.ends_with(extension)) paths.push_back(HeldFolder(sandbox) + "/" + name);
  }
  // Sorting makes the result independent of the order the folder listing returns names in.
  std::sort(paths.begin(), paths.end());
  return paths;
}

RouterRun Resend(RouterSandbox& sandbox, const std::vector<std::string>& arguments, const Environment& extra) {
  sandbox.UseProgram(BUILT_RESEND);
  RouterRun run = sandbox.Run(arguments, extra);
  // Restoring the router program lets later Run calls in the same test run the router again, not
  // the resend command.
  sandbox.UseProgram(BUILT_ROUTER);
  return run;
}

std::string ClosedServer() {
  spooltest::FakeSpooler gone;
  return gone.server();
}

std::vector<std::string> Bodies(spooltest::FakeSpooler& spooler) {
  std::vector<std::string> bodies;
  for (const spooltest::FakeRequest& request : spooler.requests()) bodies.push_back(request.body);
  return bodies;
}

}  // namespace router_test
