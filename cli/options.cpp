#include "cli/options.h"

#include "cli/function_help.h"

#include <charconv>

namespace velmo {
namespace {

int ParseCount(const std::string& option, const std::string& text, int min, int max) {
  int value = 0;
  const char* last = text.data() + text.size();
  const auto r = std::from_chars(text.data(), last, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != last || value < min || value > max) {
    throw UsageError(option + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + text + "'");
  }
  return value;
}

OutputFormat ParseFormat(const std::string& text) {
  if (text == "y4m") return OutputFormat::Y4m;
  if (text == "raw") return OutputFormat::Raw;
  if (text == "png") return OutputFormat::Png;
  throw UsageError("--format must be y4m, raw or png, not '" + text + "'");
}

// Walks argv, splitting "--name=value" and "-xVALUE" forms.
class ArgumentReader {
 public:
  ArgumentReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  bool Done() const { return index_ >= argc_; }

  // The next word; for an option, sets attached_ to a value given with it.
  std::string NextWord() {
    std::string word = argv_[index_++];
    attached_.clear();
    hasAttached_ = false;
    if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
      const size_t equals = word.find('=');
      if (equals != std::string::npos) {
        attached_ = word.substr(equals + 1);
        hasAttached_ = true;
        word.resize(equals);
      }
    } else if (word.size() > 2 && word[0] == '-') {
      attached_ = word.substr(2);
      hasAttached_ = true;
      word.resize(2);
    }
    return word;
  }

  // The value of option: attached to it, or the next word.
  std::string Value(const std::string& option) {
    if (hasAttached_) {
      hasAttached_ = false;
      return attached_;
    }
    if (Done()) throw UsageError(option + " needs a value");
    return argv_[index_++];
  }

  // The attached value or the next word when it is not an option; else
  // nothing is taken and fallback is returned.
  std::string OptionalValue(const std::string& fallback) {
    if (hasAttached_) {
      hasAttached_ = false;
      return attached_;
    }
    if (!Done() && argv_[index_][0] != '-' && argv_[index_][0] != '\0') return argv_[index_++];
    return fallback;
  }

  // Refuses a value attached to an option that takes none.
  void NoValue(const std::string& option) const {
    if (hasAttached_) throw UsageError(option + " takes no value");
  }

 private:
  const int argc_;
  const char* const* const argv_;
  int index_ = 1;
  std::string attached_;
  bool hasAttached_ = false;
};

// Sets the command; modeOption remembers the option that set it, for the
// message when a second one comes.
void SetMode(Options& options, Mode mode, const std::string& option, std::string& modeOption) {
  if (options.mode != Mode::Run && options.mode != mode) {
    throw UsageError(option + " cannot be combined with " + modeOption);
  }
  options.mode = mode;
  modeOption = option;
}

void Validate(const Options& options, bool hasScript, bool formatGiven, bool yes, bool no) {
  if (yes && no) throw UsageError("-y and -n cannot be combined");
  if (options.end >= 0 && options.end < options.start) {
    throw UsageError("the end frame " + std::to_string(options.end) +
                     " comes before the start frame " + std::to_string(options.start));
  }
  if (options.mode == Mode::Demo) {
    if (!options.input.empty() || hasScript || !options.output.empty() || formatGiven) {
      throw UsageError("--demo uses the built-in test card and takes only the name of its PNG");
    }
    return;
  }
  if (options.input.empty()) throw UsageError("no input: give -i FILE, -i - or -i testcard");
  if (options.estimateLine > 0 && options.mode != Mode::EstimateBlur) {
    throw UsageError("--estimate-range goes with --estimate-blur");
  }
  if (options.mode == Mode::EstimateBlur && !options.output.empty() && options.input == "-") {
    throw UsageError("--estimate-blur with -o reads the input twice: give it as a file, not -");
  }
}

Options OnlyMode(Mode mode) {
  Options options;
  options.mode = mode;
  return options;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  bool hasScript = false;
  bool formatGiven = false;
  bool optionsEnded = false;
  bool yes = false;
  bool no = false;
  std::string modeOption;
  ArgumentReader args(argc, argv);
  while (!args.Done()) {
    const std::string word = args.NextWord();
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      if (hasScript) throw UsageError("more than one script given: put the whole script in quotes");
      options.script = word;
      hasScript = true;
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-i" || word == "--input") {
      options.input = args.Value(word);
    } else if (word == "--raw") {
      options.raw = args.Value(word);
    } else if (word == "-o" || word == "--output") {
      options.output = args.Value(word);
    } else if (word == "--format" || word == "--raw-out") {
      const OutputFormat format =
          word == "--format" ? ParseFormat(args.Value(word)) : OutputFormat::Raw;
      if (word == "--raw-out") args.NoValue(word);
      if (formatGiven && format != options.format) {
        throw UsageError("--format and --raw-out ask for different output formats");
      }
      options.format = format;
      formatGiven = true;
    } else if (word == "--plugin") {
      options.plugin = args.Value(word);
    } else if (word == "--info") {
      args.NoValue(word);
      SetMode(options, Mode::Info, word, modeOption);
    } else if (word == "--measure-gain") {
      args.NoValue(word);
      SetMode(options, Mode::MeasureGain, word, modeOption);
    } else if (word == "--estimate-range") {
      const std::string value = args.Value(word);
      const size_t comma = value.find(',');
      if (comma == std::string::npos) {
        throw UsageError("--estimate-range needs LINE,DISK, such as 30,20, not '" + value + "'");
      }
      options.estimateLine = ParseCount(word, value.substr(0, comma), 1, kMaxEstimateExtent);
      options.estimateDisk = ParseCount(word, value.substr(comma + 1), 1, kMaxEstimateExtent);
    } else if (word == "--estimate-blur") {
      args.NoValue(word);
      SetMode(options, Mode::EstimateBlur, word, modeOption);
    } else if (word == "--demo") {
      SetMode(options, Mode::Demo, word, modeOption);
      options.demoOutput = args.OptionalValue(options.demoOutput);
    } else if (word == "-s" || word == "--start") {
      options.start = ParseCount(word, args.Value(word), 0, kMaxFrameNumber);
    } else if (word == "-e" || word == "--end") {
      options.end = ParseCount(word, args.Value(word), 0, kMaxFrameNumber);
    } else if (word == "-t" || word == "--threads") {
      options.threads = ParseCount(word, args.Value(word), 1, kMaxThreads);
    } else if (word == "-p" || word == "--progress") {
      args.NoValue(word);
      options.progress = true;
    } else if (word == "--wisdom") {
      options.wisdom = args.Value(word);
    } else if (word == "-y") {
      args.NoValue(word);
      yes = true;
    } else if (word == "-n") {
      args.NoValue(word);
      no = true;
      options.overwrite = false;
    } else if (word == "-h" || word == "--help") {
      Options help = OnlyMode(Mode::Help);
      help.helpTopic = args.OptionalValue("");
      if (!help.helpTopic.empty() && !FindFunctionHelp(help.helpTopic)) {
        throw UsageError("there is no script function named '" + help.helpTopic +
                         "'; velmo --help lists them");
      }
      return help;
    } else if (word == "--version") {
      return OnlyMode(Mode::Version);
    } else {
      throw UsageError("unknown option '" + word + "'");
    }
  }
  Validate(options, hasScript, formatGiven, yes, no);
  return options;
}

std::string UsageText() {
  return R"(Usage: velmo -i INPUT [options] [SCRIPT]
       velmo --demo [OUT.png]

Filters video through a script of calls applied to the input clip, such as
'ZvDeblur(x=4, y=0)', which restores a horizontal motion blur of 9 pixels
(velmo -i INPUT --estimate-blur finds the blur and prints the call). Without a
script the input passes through unchanged.

Input and output:
  -i, --input FILE       a YUV4MPEG2 or PNG file, numbered PNG files as
                         frame%04d.png, - for stdin, or
                         testcard[:WxH[:FRAMES]] for the built-in test card
      --raw FORMAT:WxH[:FPS]
                         the input is raw video of that format and size;
                         FORMAT is ffmpeg's -pix_fmt name (yuv420p,
                         yuv420p10le, gray16le, bgr24, rgb24, rgb48le,
                         gbrp16le, grayf32le, ...)
  -o, --output FILE      write the result to FILE, - for stdout (/dev/null
                         takes it too); FILE is created or replaced only once
                         the first frame is ready, and never when it is the
                         input; without -o the frames are computed and
                         discarded
      --format y4m|raw|png
                         output format (default: from the file's extension;
                         y4m on stdout)
      --raw-out          the same as --format raw
  -s, --start N          first frame to write (default 0)
  -e, --end N            last frame to write, inclusive (default: the last)

Running:
  -t, --threads N        frames computed in parallel (default: one per core)
  -p, --progress         show progress on stderr, and the speed at the end
      --plugin PATH      the module to load (default: the one installed or
                         built beside velmo)
      --wisdom FILE      load FFTW planner wisdom from FILE before planning
                         and save it afterwards, so later runs plan at once

Other commands:
      --info             print the size, length, rate, colour format and
                         field order of the script's result, and stop
      --measure-gain     run the script on a flat mid-grey picture of the
                         input's size and format; print the gain at its centre
                         and the ZvRestore scale that keeps the brightness
      --estimate-blur    estimate the blur of the script's result from the
                         luma of 5 frames spread over it (of a stream: its
                         first 5) by the zeros it leaves in the spectrum;
                         print it in ZvDeblur's terms, the runner-up, and
                         the command that restores it, or say that there is
                         no confident estimate. Searches lines with
                         max(x, |y|) up to 15 and disks of radius 1 to 12.
                         With -o (and an input file), print that on stderr
                         and restore the input into the output at once
      --estimate-range LINE,DISK
                         search lines with max(x, |y|) up to LINE and disks
                         up to radius DISK instead (1 to 50; a longer range
                         takes longer, and frames under 256 pixels on a side
                         allow less)
      --demo [OUT.png]   blur and restore the test card; write the three
                         pictures side by side (default demo.png) and print
                         the PSNR of the blurred and the restored picture
  -y                     overwrite an existing output file (the default)
  -n                     never overwrite: fail when the output file exists
  -h, --help [FUNCTION]  show this help, or the arguments of a script function
      --version          show the version, the module and the FFTW library

Examples:
  velmo -i in.y4m -o out.y4m 'AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)'
  ffmpeg -i in.mp4 -f yuv4mpegpipe -pix_fmt yuv420p - |
    velmo -i - -o - 'SeparateFields().ZvRestore(x=4, y=1, scale=0.4).Weave()' |
    ffmpeg -i - out.mkv
  velmo -i photo.png -o sharp.png 'AssumeFieldBased().ZvRestore(x=3, y=0, scale=0.5)'
  velmo -i in.y4m --measure-gain 'AssumeFieldBased().ZvRestore(x=4, y=1)'
  velmo -i in.y4m --estimate-blur
  velmo -i in.y4m -o out.y4m --estimate-blur
  velmo -i testcard:1920x1080 -p 'AssumeFieldBased().ZvRestore()'

Exit status: 0 success, 1 failure, 2 usage error (an option or the script's
syntax), 130 interrupted (Ctrl-C), 143 terminated (SIGTERM), 129 hung up
(SIGHUP).
)";
}

}  // namespace velmo
