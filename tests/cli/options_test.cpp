/*
 * Feeds lists of command-line words to ParseOptions and checks the fields it fills in, the mode it
 * picks and the exact wording of its refusals. Command lines meant to succeed go through Parse,
 * and the tests read the returned Options directly. Those meant to fail go through UsageMessage,
 * which calls Parse and turns a UsageError into its text. The last test parses nothing and
 * searches the text of UsageText for lines laid out to the character. Defaults and messages are
 * compared literally, so changing either in the parser means changing it here too.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

Options Parse(std::vector<const char*> args) {
  // ParseOptions gets the words as main would, with the program's name in front, so the first word
  // of a test lands at index 1. Unlike main's argv, this array has no null pointer after its last
  // word, so the count is what bounds it.
  args.insert(args.begin(), "velmo");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

// Gives the text of the UsageError, or an empty string when the words are accepted. The tests
// expect non-empty messages, so a command line wrongly accepted fails the comparison. An exception
// of another type passes through and fails the test.
std::string UsageMessage(std::vector<const char*> args) {
  try {
    Parse(std::move(args));
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

TEST(OptionsTest, ReadsEveryOptionInBothForms) {
  // Long and short options appear with the value in the next word (-i in.y4m, --format raw) and
  // attached (--raw=gray:64x48:30, -oout.raw, -t8). The word left over at the end is the script.
  const Options o =
      Parse({"-i", "in.y4m", "--raw=gray:64x48:30", "-oout.raw", "--format", "raw", "--plugin",
             "m.so", "-s", "3", "--end=9", "-t8", "-p", "--wisdom", "w.dat", "SeparateFields()"});
  EXPECT_EQ(o.mode, Mode::Run);
  EXPECT_EQ(o.input, "in.y4m");
  EXPECT_EQ(o.raw, "gray:64x48:30");
  EXPECT_EQ(o.output, "out.raw");
  EXPECT_EQ(o.format, OutputFormat::Raw);
  EXPECT_EQ(o.plugin, "m.so");
  EXPECT_EQ(o.start, 3);
  EXPECT_EQ(o.end, 9);
  EXPECT_EQ(o.threads, 8);
  EXPECT_TRUE(o.progress);
  EXPECT_EQ(o.wisdom, "w.dat");
  EXPECT_EQ(o.script, "SeparateFields()");

  // The shortest usable command line shows the values that stand for "not given". A thread count
  // of 0 is unambiguous because -t itself refuses 0.
  const Options defaults = Parse({"-i", "-"});
  EXPECT_EQ(defaults.output, "");
  EXPECT_EQ(defaults.end, -1);
  EXPECT_EQ(defaults.threads, 0);
  EXPECT_EQ(defaults.script, "");
  EXPECT_FALSE(defaults.noWisdom);
  EXPECT_TRUE(Parse({"-i", "-", "--no-wisdom"}).noWisdom);
  EXPECT_FALSE(defaults.noHeader);
  EXPECT_TRUE(Parse({"-i", "-", "--no-header"}).noHeader);
}

TEST(OptionsTest, ReadsTheCommands) {
  EXPECT_EQ(Parse({"--help"}).mode, Mode::Help);
  EXPECT_EQ(Parse({"-i", "x", "--version"}).mode, Mode::Version);
  EXPECT_EQ(Parse({"-i", "testcard", "--info", "Weave"}).mode, Mode::Info);
  EXPECT_EQ(Parse({"-i", "testcard", "--measure-gain", "ZvRestore()"}).mode, Mode::MeasureGain);
  EXPECT_EQ(Parse({"-i", "in.y4m", "--estimate-blur"}).mode, Mode::EstimateBlur);
  // The range comes before the --estimate-blur it belongs to, so that pairing cannot be judged
  // until later words are read. Of "30,20", 30 is the line and 20 the disk.
  const Options range = Parse({"-i", "in.y4m", "--estimate-range", "30,20", "--estimate-blur"});
  EXPECT_EQ(range.estimateLine, 30);
  EXPECT_EQ(range.estimateDisk, 20);
  EXPECT_EQ(Parse({"--demo"}).demoOutput, "demo.png");
  EXPECT_EQ(Parse({"--demo", "d.png"}).demoOutput, "d.png");
  EXPECT_EQ(Parse({"--demo=e.png", "-t", "2"}).demoOutput, "e.png");
  EXPECT_EQ(Parse({"-i", "x", "--raw-out"}).format, OutputFormat::Raw);
}

TEST(OptionsTest, RefusesWhatItCannotUse) {
  // Messages quote the option as it was typed, so a bad thread count is blamed on -t in one case
  // and on --threads in another. A number must fill its whole value, which is why 4x is refused,
  // and "-s -1" shows that a word with a leading dash is still taken as a required value.
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"-i", "x", "--bogus"}, "unknown option '--bogus'"},
      {{"-i"}, "-i needs a value"},
      {{"-i", "x", "A()", "B()"}, "more than one script given: put the whole script in quotes"},
      {{"-i", "x", "-t", "0"}, "-t needs a whole number from 1 to 256, not '0'"},
      {{"-i", "x", "--threads=4x"}, "--threads needs a whole number from 1 to 256, not '4x'"},
      {{"-i", "x", "-s", "-1"}, "-s needs a whole number from 0 to 2147483646, not '-1'"},
      {{"-i", "x", "-s", "5", "-e", "4"}, "the end frame 4 comes before the start frame 5"},
      {{"-i", "x", "--format", "mp4"}, "--format must be y4m, raw or png, not 'mp4'"},
      {{"-i", "x", "--format", "png", "--raw-out"},
       "--format and --raw-out ask for different output formats"},
      {{"-i", "x", "--info=yes"}, "--info takes no value"},
      {{"-i", "x", "--info", "--demo"}, "--demo cannot be combined with --info"},
      {{"--demo", "-i", "x"},
       "--demo uses the built-in test card and takes only the name of its PNG"},
      {{"Weave()"}, "no input: give -i FILE, -i - or -i testcard"},
      {{"-i", "x", "--estimate-blur", "--estimate-range", "30"},
       "--estimate-range needs LINE,DISK, such as 30,20, not '30'"},
      {{"-i", "x", "--estimate-blur", "--estimate-range=51,3"},
       "--estimate-range needs a whole number from 1 to 50, not '51'"},
      {{"-i", "x", "--estimate-range", "30,20"}, "--estimate-range goes with --estimate-blur"},
      {{"-i", "-", "-o", "out.y4m", "--estimate-blur"},
       "--estimate-blur with -o reads the input twice: give it as a file, not -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The std::string on the left makes this a comparison of text, not of pointers.
    EXPECT_EQ(UsageMessage(c.args), c.message);
  }
}

// Words are read in order: options after the script, "--" ending the options, a value in the
// next word or attached to its option, an optional value taken from the next word only when that
// is no option, and --help reading no further.
TEST(OptionsTest, ReadsTheWordsInOrder) {
  const Options after = Parse({"Weave()", "-i", "x", "-t", "4", "-p"});
  EXPECT_EQ(after.script, "Weave()");
  EXPECT_EQ(after.threads, 4);
  EXPECT_TRUE(after.progress);
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"-i", "x", "-t4"}, {"-i", "x", "--threads=4"}, {"-i", "x", "--threads", "4"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(Parse(args).threads, 4);
  }
  // After "--" even a word that looks like an option is the script, so -y does not act as an
  // option here.
  EXPECT_EQ(Parse({"-i", "x", "--", "-y"}).script, "-y");
  // A required value is the next word whatever it looks like, so --info becomes the output's name
  // and does not change the mode.
  EXPECT_EQ(Parse({"-i", "x", "-o", "--info"}).output, "--info");
  // A lone dash counts as a script, not as an option, and a closing "--" with nothing after it is
  // accepted.
  EXPECT_EQ(Parse({"-i", "x", "-", "--"}).script, "-");
  EXPECT_EQ(Parse({"--demo", "-t", "2"}).demoOutput, "demo.png");
  EXPECT_EQ(Parse({"-h", "ZvBlur"}).helpTopic, "ZvBlur");
  EXPECT_EQ(Parse({"-hZvBlur"}).helpTopic, "ZvBlur");
  EXPECT_EQ(Parse({"A()", "--help"}).mode, Mode::Help);
  // The second script is refused as soon as it is read, before --help is reached. With one script,
  // as in the line above, --help still wins.
  EXPECT_EQ(UsageMessage({"A()", "B()", "--help"}),
            "more than one script given: put the whole script in quotes");
  // --bogus is neither taken as the topic nor refused, since reading stops at --help. In the
  // opposite order, below, the unknown option is met first.
  EXPECT_EQ(Parse({"--help", "--bogus"}).helpTopic, "");
  EXPECT_EQ(UsageMessage({"--bogus", "--help"}), "unknown option '--bogus'");
}

// Long names are taken only whole, and an option without a value is a word of its own.
TEST(OptionsTest, TakesNoAbbreviationsNorClusters) {
  // An unknown long option is reported without its attached value, so --est=1 gives '--est', and
  // an unknown short one by its first letter, so -xyz gives '-x'. Because -yn is no cluster, it
  // fails on -y having text attached, while the separate words -y and -n fail as a contradiction.
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"-i", "x", "--prog"}, "unknown option '--prog'"},
      {{"--inp", "x"}, "unknown option '--inp'"},
      {{"-i", "x", "--est=1"}, "unknown option '--est'"},
      {{"-i", "x", "--output"}, "--output needs a value"},
      {{"-i", "x", "-px"}, "-p takes no value"},
      {{"-i", "x", "-yn"}, "-y takes no value"},
      {{"-i", "x", "-xyz"}, "unknown option '-x'"},
      {{"-i", "x", "--raw-out=1"}, "--raw-out takes no value"},
      {{"-i", "x", "-y", "-n"}, "-y and -n cannot be combined"},
      {{"-i", "x", "--wisdom", "w", "--no-wisdom"}, "--wisdom and --no-wisdom cannot be combined"},
      {{"-i", "x", "--help=ZvNothing"},
       "there is no script function named 'ZvNothing'; velmo --help lists them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(UsageMessage(c.args), c.message);
  }
}

// The help's names and their text, laid out from the table: the text in one column, below
// names that reach it.
TEST(OptionsTest, LaysOutTheHelpFromTheTable) {
  const std::string usage = UsageText();
  // The leading newline pins each name to the start of a line. Descriptions begin after 25
  // characters: "  -h, --help [FUNCTION]" takes 23 and leaves two spaces, whereas "      --raw
  // FORMAT:WxH[:FPS]" takes 28, so its text moves to the next line.
  for (const char* line : {
           "\n  -i, --input FILE       a YUV4MPEG2 or PNG file, numbered PNG files as\n"
           "                         frame%04d.png, - for stdin, or\n",
           "\n      --raw FORMAT:WxH[:FPS]\n                         the input is raw video",
           "\n      --raw-out          the same as --format raw\n",
           "\n  -y                     overwrite an existing output file (the default)\n",
           "\n  -h, --help [FUNCTION]  show this help, or the arguments of a script function\n",
           "\n\nRunning:\n  -t, --threads N        frames computed in parallel",
       }) {
    SCOPED_TRACE(line);
    EXPECT_NE(usage.find(line), std::string::npos);
  }
}

}  // namespace
}  // namespace velmo
