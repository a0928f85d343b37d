/*
 * Parses the command line and writes the help from one table, so an option's names, argument, help
 * text and effect stay together. ParseOptions has MakeGetoptTable translate OptionTable for
 * getopt_long, then walks the words: each option found is mapped back to its OptionSpec, whose
 * apply function records it in a Parse. The remaining word becomes the script. Validate runs last,
 * because its checks concern combinations that are known only when everything has been read;
 * --help and --version skip it. Bad usage leaves as a UsageError. The scan uses getopt's global
 * state, so two calls must not overlap.
 */
#include "cli/options.h"

#include "cli/function_help.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace velmo {
namespace {

// Accepts the text only if from_chars consumes all of it: "12x" stops before the x, "+5" and " 5"
// do not start a number, and a value too large for int sets ec. A negative number parses but falls
// below min, as the callers here pass 0 or 1.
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

// The comparison is exact, so "PNG" in capitals is refused.
OutputFormat ParseFormat(const std::string& text) {
  if (text == "y4m") return OutputFormat::Y4m;
  if (text == "raw") return OutputFormat::Raw;
  if (text == "png") return OutputFormat::Png;
  throw UsageError("--format must be y4m, raw or png, not '" + text + "'");
}

// What the command line has said so far.
struct Parse {
  Options options;
  bool hasScript = false;
  // Tells a format that was asked for from the default in options.format.
  bool formatGiven = false;
  // Overwriting is the default, so -y changes no option; it is remembered only to be refused
  // together with -n.
  bool yes = false;
  bool no = false;
  std::string modeOption;  // the option that set options.mode, for a second one
  bool finished = false;   // --help or --version: the rest is not read
};

// Sets the command; a second, different one is refused.
void SetMode(Parse& p, Mode mode, const std::string& option) {
  // Mode::Run stands for no command so far. Repeating a command is fine, while "--info
  // --measure-gain" fails with "--measure-gain cannot be combined with --info".
  if (p.options.mode != Mode::Run && p.options.mode != mode) {
    throw UsageError(option + " cannot be combined with " + p.modeOption);
  }
  p.options.mode = mode;
  p.modeOption = option;
}

void SetFormat(Parse& p, OutputFormat format) {
  // Two requests that agree pass, such as --raw-out with --format raw. The order does not matter.
  if (p.formatGiven && format != p.options.format) {
    throw UsageError("--format and --raw-out ask for different output formats");
  }
  p.options.format = format;
  p.formatGiven = true;
}

// Drops everything said so far and ends the scan, so "--info --help" simply shows the help.
// Anything to be kept with the new mode has to be set after this call.
void Finish(Parse& p, Mode mode) {
  p.options = Options();
  p.options.mode = mode;
  p.finished = true;
}

// The values index the two arrays in MakeGetoptTable, so their order must match there.
enum class Argument { None, Required, Optional };

// One option: its names, its argument, its lines in the help, and what it does with the
// name it was given by and its value (null: none given, for an optional one).
struct OptionSpec {
  const char* longName;      // without the dashes; null when there is only the short name
  char shortName;            // 0 when there is only the long name
  Argument argument;
  const char* argumentName;  // as the help shows it; null without an argument
  const char* help;          // lines, each ended by '\n'
  // A plain function pointer, so the table's lambdas cannot capture; all they change is reached
  // through p. For a Required argument value is never null.
  void (*apply)(Parse& p, const std::string& name, const char* value);
};

struct OptionGroup {
  const char* title;
  std::vector<OptionSpec> options;
};

// Built once, on first use, and never changed afterwards: GetoptTable keeps pointers to the
// entries, which must stay where they are. The order of groups and entries is also the order in
// the help.
const std::vector<OptionGroup>& OptionTable() {
  static const std::vector<OptionGroup> table = {
      {"Input and output",
       {
           {"input", 'i', Argument::Required, "FILE",
            "a YUV4MPEG2 or PNG file, numbered PNG files as\n"
            "frame%04d.png, - for stdin, or\n"
            "testcard[:WxH[:FRAMES]] for the built-in test card\n",
            [](Parse& p, const std::string&, const char* value) { p.options.input = value; }},
           {"raw", 0, Argument::Required, "FORMAT:WxH[:FPS]",
            "the input is raw video of that format and size;\n"
            "FORMAT is ffmpeg's -pix_fmt name (yuv420p,\n"
            "yuv420p10le, gray16le, bgr24, rgb24, rgb48le,\n"
            "gbrp16le, grayf32le, ...)\n",
            [](Parse& p, const std::string&, const char* value) { p.options.raw = value; }},
           {"output", 'o', Argument::Required, "FILE",
            "write the result to FILE, - for stdout (/dev/null\n"
            "takes it too); FILE is created or replaced only once\n"
            "the first frame is ready, and never when it is the\n"
            "input; without -o the frames are computed and\n"
            "discarded\n",
            [](Parse& p, const std::string&, const char* value) { p.options.output = value; }},
           {"format", 0, Argument::Required, "y4m|raw|png",
            "output format (default: from the file's extension;\n"
            "y4m on stdout)\n",
            [](Parse& p, const std::string&, const char* value) {
              // The text is checked first and the conflict with an earlier format second, so a
              // misspelt format is reported as such.
              SetFormat(p, ParseFormat(value));
            }},
           {"raw-out", 0, Argument::None, nullptr, "the same as --format raw\n",
            [](Parse& p, const std::string&, const char*) { SetFormat(p, OutputFormat::Raw); }},
           {"start", 's', Argument::Required, "N", "first frame to write (default 0)\n",
            [](Parse& p, const std::string& name, const char* value) {
              p.options.start = ParseCount(name, value, 0, kMaxFrameNumber);
            }},
           {"end", 'e', Argument::Required, "N",
            "last frame to write, inclusive (default: the last)\n",
            [](Parse& p, const std::string& name, const char* value) {
              p.options.end = ParseCount(name, value, 0, kMaxFrameNumber);
            }},
           {"no-header", 0, Argument::None, nullptr,
            "write the YUV4MPEG2 frames without the stream header:\n"
            "a piece of a range (-s, -e) that joins exactly onto\n"
            "the stream of the frames before it (cat a b > ab)\n",
            [](Parse& p, const std::string&, const char*) { p.options.noHeader = true; }},
       }},
      {"Running",
       {
           {"threads", 't', Argument::Required, "N",
            "frames computed in parallel (default: one per core)\n",
            [](Parse& p, const std::string& name, const char* value) {
              p.options.threads = ParseCount(name, value, 1, kMaxThreads);
            }},
           {"progress", 'p', Argument::None, nullptr,
            "show progress on stderr, and the speed at the end\n",
            [](Parse& p, const std::string&, const char*) { p.options.progress = true; }},
           {"plugin", 0, Argument::Required, "PATH",
            "the module to load (default: the one installed or\n"
            "built beside velmo)\n",
            [](Parse& p, const std::string&, const char* value) { p.options.plugin = value; }},
           {"wisdom", 0, Argument::Required, "FILE",
            "load FFTW planner wisdom from FILE before planning\n"
            "and save it afterwards, so later runs plan at once\n"
            "(default: $VELMO_WISDOM, else the machine's wisdom\n"
            "and ~/.cache/velmo/fftwf.wisdom)\n",
            [](Parse& p, const std::string&, const char* value) { p.options.wisdom = value; }},
           {"no-wisdom", 0, Argument::None, nullptr,
            "neither load nor save FFTW wisdom: every run plans\n"
            "its transforms anew\n",
            [](Parse& p, const std::string&, const char*) { p.options.noWisdom = true; }},
       }},
      {"Other commands",
       {
           {"info", 0, Argument::None, nullptr,
            "print the size, length, rate, colour format and\n"
            "field order of the script's result, and stop\n",
            [](Parse& p, const std::string& name, const char*) { SetMode(p, Mode::Info, name); }},
           {"measure-gain", 0, Argument::None, nullptr,
            "run the script on a flat mid-grey picture of the\n"
            "input's size and format; print the gain at its centre\n"
            "and the ZvRestore scale that keeps the brightness\n",
            [](Parse& p, const std::string& name, const char*) {
              SetMode(p, Mode::MeasureGain, name);
            }},
           {"estimate-blur", 0, Argument::None, nullptr,
            "estimate the blur of the script's result from the\n"
            "luma of 5 frames spread over it (of a stream: its\n"
            "first 5) by the zeros it leaves in the spectrum;\n"
            "print it in ZvDeblur's terms, the runner-up, and\n"
            "the command that restores it, or say that there is\n"
            "no confident estimate. Searches lines with\n"
            "max(x, |y|) up to 15 and disks of radius 1 to 12.\n"
            "With -o (and an input file), print that on stderr\n"
            "and restore the input into the output at once\n",
            [](Parse& p, const std::string& name, const char*) {
              SetMode(p, Mode::EstimateBlur, name);
            }},
           {"estimate-range", 0, Argument::Required, "LINE,DISK",
            "search lines with max(x, |y|) up to LINE and disks\n"
            "up to radius DISK instead (1 to 50; a longer range\n"
            "takes longer, and frames under 256 pixels on a side\n"
            "allow less)\n",
            [](Parse& p, const std::string& name, const char* value) {
              const std::string text = value;
              // Splits at the first comma, and each half must be a whole number: "30,20,5" leaves
              // "20,5" and "30," leaves an empty text, and ParseCount refuses both.
              const size_t comma = text.find(',');
              if (comma == std::string::npos) {
                throw UsageError(name + " needs LINE,DISK, such as 30,20, not '" + text + "'");
              }
              // The two extents are set together. Because the minimum is 1, a positive
              // estimateLine later shows that the option was given.
              p.options.estimateLine =
                  ParseCount(name, text.substr(0, comma), 1, kMaxEstimateExtent);
              p.options.estimateDisk =
                  ParseCount(name, text.substr(comma + 1), 1, kMaxEstimateExtent);
            }},
           {"demo", 0, Argument::Optional, "OUT.png",
            "blur and restore the test card; write the three\n"
            "pictures side by side (default demo.png) and print\n"
            "the PSNR of the blurred and the restored picture\n",
            [](Parse& p, const std::string& name, const char* value) {
              SetMode(p, Mode::Demo, name);
              // Without a value the default name already in demoOutput stays.
              if (value) p.options.demoOutput = value;
            }},
           {nullptr, 'y', Argument::None, nullptr,
            "overwrite an existing output file (the default)\n",
            [](Parse& p, const std::string&, const char*) { p.yes = true; }},
           {nullptr, 'n', Argument::None, nullptr,
            "never overwrite: fail when the output file exists\n",
            [](Parse& p, const std::string&, const char*) {
              p.no = true;
              p.options.overwrite = false;
            }},
           {"help", 'h', Argument::Optional, "FUNCTION",
            "show this help, or the arguments of a script function\n",
            [](Parse& p, const std::string&, const char* value) {
              const std::string topic = value ? value : "";
              // An unknown name fails here as a usage error, which lets the help command use the
              // lookup's result without testing it.
              if (!topic.empty() && !FindFunctionHelp(topic)) {
                throw UsageError("there is no script function named '" + topic +
                                 "'; velmo --help lists them");
              }
              Finish(p, Mode::Help);
              // Set after Finish, which has just reset all the options.
              p.options.helpTopic = topic;
            }},
           {"version", 0, Argument::None, nullptr,
            "show the version, the module and the FFTW library\n",
            [](Parse& p, const std::string&, const char*) { Finish(p, Mode::Version); }},
       }},
  };
  return table;
}

// Checks the combinations that no single option can judge, independent of the order in which they
// were typed.
void Validate(const Parse& p) {
  const Options& options = p.options;
  if (p.yes && p.no) throw UsageError("-y and -n cannot be combined");
  if (options.noWisdom && !options.wisdom.empty())
    throw UsageError("--wisdom and --no-wisdom cannot be combined");
  // A negative end counts as not given. Equal numbers are allowed and select a single frame.
  if (options.end >= 0 && options.end < options.start) {
    throw UsageError("the end frame " + std::to_string(options.end) +
                     " comes before the start frame " + std::to_string(options.start));
  }
  if (options.mode == Mode::Demo) {
    if (!options.input.empty() || p.hasScript || !options.output.empty() || p.formatGiven) {
      throw UsageError("--demo uses the built-in test card and takes only the name of its PNG");
    }
    // The demo brings its own picture, so it leaves before the test that demands an input.
    return;
  }
  if (options.input.empty()) throw UsageError("no input: give -i FILE, -i - or -i testcard");
  if (options.estimateLine > 0 && options.mode != Mode::EstimateBlur) {
    throw UsageError("--estimate-range goes with --estimate-blur");
  }
  // The estimate reads the input once and the restoring run opens it again, which standard input
  // cannot offer. The estimate alone reads it once and so accepts "-".
  if (options.mode == Mode::EstimateBlur && !options.output.empty() && options.input == "-") {
    throw UsageError("--estimate-blur with -o reads the input twice: give it as a file, not -");
  }
}

void TakeScript(Parse& p, const char* word) {
  // Usually an unquoted script that the shell split at its spaces: 'ZvDeblur(x=4, y=0)' without
  // quotes would arrive as two words.
  if (p.hasScript) throw UsageError("more than one script given: put the whole script in quotes");
  p.options.script = word;
  p.hasScript = true;
}

// The table in getopt_long's terms: each option's code is its short name, or 256 + its place
// in the table when it has none.
struct GetoptTable {
  // The leading '-' makes getopt_long return every word that is no option as code 1, in place; the
  // ':' makes a missing value return ':' instead of '?'. With the present table the string becomes
  // "-:i:o:s:e:t:pynh::".
  std::string shortOptions = "-:";  // words in order, the script among them; no messages
  std::vector<struct option> longOptions;
  // The first 256 places belong to the short names, indexed by character; places without an option
  // stay null. Options with only a long name are appended behind them.
  std::vector<const OptionSpec*> byCode = std::vector<const OptionSpec*>(256);
};

GetoptTable MakeGetoptTable() {
  GetoptTable t;
  // By Argument: the letter's suffix in the short options, and getopt_long's has_arg.
  const char* const suffix[] = {"", ":", "::"};
  const int hasArgument[] = {no_argument, required_argument, optional_argument};
  for (const OptionGroup& group : OptionTable()) {
    for (const OptionSpec& entry : group.options) {
      int code = entry.shortName;
      if (entry.shortName != 0) {
        t.shortOptions += entry.shortName;
        t.shortOptions += suffix[static_cast<size_t>(entry.argument)];
      } else {
        // The next free place is the code: --raw, the first option without a letter, gets 256 and
        // --format 257. These can never collide with a character or with getopt's own results 1,
        // '?' and ':'.
        code = static_cast<int>(t.byCode.size());
        t.byCode.push_back(nullptr);
      }
      t.byCode[code] = &entry;
      if (entry.longName != nullptr) {
        t.longOptions.push_back(
            {entry.longName, hasArgument[static_cast<size_t>(entry.argument)], nullptr, code});
      }
    }
  }
  // getopt_long has no length argument; an entry of zeros ends its list.
  t.longOptions.push_back({nullptr, 0, nullptr, 0});
  return t;
}

// The option a word names, as typed: "--name" without any "=value", or a dash and the
// first letter.
std::string TypedName(const char* word) {
  // "--format=png" gives "--format"; without a '=' strcspn runs to the end and the whole word is
  // kept.
  if (std::strncmp(word, "--", 2) == 0) return std::string(word, std::strcspn(word, "="));
  return std::string(word, 2);
}

// Compares whole names only, unlike getopt_long, which also takes any unambiguous beginning of
// one.
const OptionSpec* FindLong(const std::string& typed) {
  for (const OptionGroup& group : OptionTable()) {
    for (const OptionSpec& entry : group.options) {
      if (entry.longName != nullptr && typed == std::string("--") + entry.longName) return &entry;
    }
  }
  return nullptr;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  static const GetoptTable table = MakeGetoptTable();
  // With the words taken in order getopt_long never permutes them.
  char* const* words = const_cast<char* const*>(argv);
  Parse p;
  // Zero makes getopt_long start over and read the flags at the head of the short options again,
  // so that a second call of ParseOptions does not continue where the first ended.
  optind = 0;  // a fresh scan
  opterr = 0;
  while (!p.finished) {
    // Taken before the call, since getopt_long moves optind past the word and its value. On the
    // first call optind is still 0, although the scan begins at word 1.
    const int at = optind == 0 ? 1 : optind;  // every call starts at a new word
    const int code = getopt_long(argc, words, table.shortOptions.c_str(),
                                 table.longOptions.data(), nullptr);
    // Either all words are used up or a "--" was met; in that case optind stands at the first word
    // after it.
    if (code == -1) break;
    // A word that is not an option, a lone "-" included, is taken as the script, wherever it
    // stands among the options.
    if (code == 1) {
      TakeScript(p, optarg);
      continue;
    }
    const char* word = argv[at];
    // For an unknown short option getopt leaves the letter in optopt; in the other cases the name
    // is read from the word itself.
    const std::string typed =
        code == '?' && word[1] != '-' ? std::string("-") + static_cast<char>(optopt)
                                      : TypedName(word);
    // A long name is taken only whole, never abbreviated.
    const OptionSpec* entry = word[1] == '-' ? FindLong(typed) : nullptr;
    // getopt_long would accept "--form" for --format, but FindLong finds no such name, so it is
    // refused here. Tested before the codes below, so that a shortened name is called unknown even
    // when its value is missing too.
    if (word[1] == '-' && entry == nullptr) throw UsageError("unknown option '" + typed + "'");
    if (code == '?') {
      // The name is known and still gave '?', which happens for a value attached to an option
      // without one, as in "--raw-out=x".
      if (entry != nullptr) throw UsageError(typed + " takes no value");
      throw UsageError("unknown option '" + typed + "'");
    }
    if (code == ':') throw UsageError(typed + " needs a value");
    entry = table.byCode[code];
    // A short option without a value is a word of its own: "-px" is no pair of options.
    if (entry->argument == Argument::None && optind == at) {
      throw UsageError(typed + " takes no value");
    }
    const char* value = optarg;
    // getopt_long sees an optional value only when it is attached, as in "--demo=a.png" or
    // "-hZvRestore". This also takes the next word, so "--help ZvRestore" works; a word that is
    // empty or starts with a dash is left for the scan.
    if (entry->argument == Argument::Optional && value == nullptr && optind < argc &&
        argv[optind][0] != '-' && argv[optind][0] != '\0') {
      // Moving optind past the word keeps the next call from returning it as the script.
      value = argv[optind++];
    }
    entry->apply(p, typed, value);
  }
  // Returned without Validate, as neither help nor version needs an input.
  if (p.finished) return p.options;
  // Only words after a "--" remain here, which is how a script starting with a dash can be given.
  // The limit of one script still holds.
  for (int i = optind; i < argc; ++i) TakeScript(p, argv[i]);
  Validate(p);
  return p.options;
}

// Builds the help from the fixed introduction, the option table and the fixed examples, so a new
// table entry appears without any change here.
std::string UsageText() {
  // Help lines start in this column, below the names when they reach it.
  constexpr size_t kHelpColumn = 25;
  std::string text = R"(Usage: velmo -i INPUT [options] [SCRIPT]
       velmo --demo [OUT.png]

Filters video through a script of calls applied to the input clip, such as
'ZvDeblur(x=4, y=0)', which restores a horizontal motion blur of 9 pixels
(velmo -i INPUT --estimate-blur finds the blur and prints the call). Without a
script the input passes through unchanged.

)";
  for (const OptionGroup& group : OptionTable()) {
    text += group.title;
    text += ":\n";
    for (const OptionSpec& entry : group.options) {
      // Both beginnings come to eight characters with the dashes of the long name, "  -i, --" and
      // "      --", so that the long names line up.
      std::string names = entry.shortName != 0 ? std::string("  -") + entry.shortName : "    ";
      if (entry.longName != nullptr) {
        names += entry.shortName != 0 ? ", --" : "  --";
        names += entry.longName;
      }
      if (entry.argumentName != nullptr) {
        names += entry.argument == Argument::Optional
                     ? std::string(" [") + entry.argumentName + "]"
                     : std::string(" ") + entry.argumentName;
      }
      text += names;
      // At least two spaces must separate names and help. "  -i, --input FILE" has 18 characters
      // and is padded with 7; "      --raw FORMAT:WxH[:FPS]" has 28, so its help starts on the
      // next line.
      if (names.size() + 2 <= kHelpColumn) {
        text += std::string(kHelpColumn - names.size(), ' ');
      } else {
        text += '\n' + std::string(kHelpColumn, ' ');
      }
      for (const char* line = entry.help; *line != '\0';) {
        // Relies on each help line ending in '\n', the last one too: without it strchr would
        // return null and the loop would run off the text.
        const char* end = std::strchr(line, '\n') + 1;
        // The first line follows the names or the padding already written; only the later ones
        // need their own indentation.
        if (line != entry.help) text += std::string(kHelpColumn, ' ');
        text.append(line, end);
        line = end;
      }
    }
    text += '\n';
  }
  return text + R"(Examples:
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
