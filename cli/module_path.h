#pragma once
// Where the velmo tool finds the plugin module when --plugin is not given.

#include <string>
#include <vector>

namespace velmo {

// Places the module is looked for, in order, for an executable in exeDir:
// beside it, in ../lib/ and ../lib/velmo/ (an installed tree), and where the
// build tree puts the module relative to the tool.
std::vector<std::string> ModuleCandidates(const std::string& exeDir);

// The first candidate for the running executable that is a file; empty when
// there is none.
std::string FindDefaultModule();

}  // namespace velmo
