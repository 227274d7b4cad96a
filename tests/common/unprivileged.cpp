/*
 * Prefixes a command line with setpriv options that switch the real and effective ids to
 * nobody:nogroup. The two helpers differ only in clearing supplementary groups or setting lp as
 * the only one.
 */
#include "tests/common/unprivileged.h"

namespace corvanta_test {

std::vector<std::string> AsUnprivilegedUser(const std::vector<std::string>& argv) {
  std::vector<std::string> result{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  result.insert(result.end(), argv.begin(), argv.end());
  return result;
}

std::vector<std::string> AsPrintGroupMember(const std::vector<std::string>& argv) {
  std::vector<std::string> result{"setpriv", "--reuid=nobody", "--regid=nogroup", "--groups=lp"};
  result.insert(result.end(), argv.begin(), argv.end());
  return result;
}

}  // namespace corvanta_test
