#pragma once
// The velmo tool's command line.

#include "cli/io/output.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace velmo {

enum class Mode {
  Run,          // process the frames
  Info,         // --info: describe the script's result
  MeasureGain,  // --measure-gain
  EstimateBlur, // --estimate-blur
  Demo,         // --demo
  Help,         // --help
  Version,      // --version
};

struct Options {
  Mode mode = Mode::Run;
  std::string input;   // -i: a file, "-" for stdin, or "testcard[:WxH[:FRAMES]]"
  std::string raw;     // --raw FORMAT:WxH[:FPS]; empty when not given
  std::string output;  // -o: a file or "-" for stdout; empty: frames are discarded
  OutputFormat format = OutputFormat::Auto;  // --format, --raw-out
  std::string plugin;                        // --plugin; empty: the module beside the executable
  std::string script;                        // the positional argument; empty: pass-through
  int start = 0;                             // -s: first frame
  int end = -1;                              // -e: last frame, inclusive; -1: the clip's last
  int threads = 0;                           // -t; 0: one per processor core
  bool progress = false;                     // -p
  std::string wisdom;                        // --wisdom; empty: the default
  bool noWisdom = false;                     // --no-wisdom
  bool noHeader = false;                     // --no-header: y4m frames without the stream header
  bool overwrite = true;                     // -y (the default) or -n
  std::string helpTopic;                     // --help FUNCTION; empty: the usage text
  std::string demoOutput = "demo.png";
  // --estimate-range LINE,DISK: the longest line and the largest disk the
  // blur estimate searches; 0: its defaults.
  int estimateLine = 0;
  int estimateDisk = 0;
};

// A command line that cannot be understood; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Parses argv[1..argc-1] with getopt_long, in order (options and the script
// in any order; "--" ends the options; long names only whole). Throws
// UsageError on an unknown option, a missing or malformed value, a second
// script, or options that do not go together. Uses getopt_long's
// process-wide state, so one thread at a time.
Options ParseOptions(int argc, const char* const* argv);

// The --help text, made from the same table of options.
std::string UsageText();

// Largest -t accepted.
constexpr int kMaxThreads = 256;
// Largest -s and -e accepted: one below the largest int, so that the frame
// after it can be counted.
constexpr int kMaxFrameNumber = std::numeric_limits<int>::max() - 1;
// Largest LINE and DISK of --estimate-range: the extents ZvDeblur takes.
constexpr int kMaxEstimateExtent = 50;

}  // namespace velmo
