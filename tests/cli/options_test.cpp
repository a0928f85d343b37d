/*
 * Checks the command-line parser by comparing the Options it returns, or the text of the
 * UsageError it throws, with values written out here. Parse puts a program name in front of the
 * arguments and calls ParseOptions, and UsageMessage wraps Parse to turn the exception into a
 * string. The tests go from option values and defaults through the options that select a mode to
 * refused command lines, whose messages must match word for word.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

Options Parse(std::vector<const char*> args) {
  // Slot 0 of argv holds the program name, so Parse({"-i", "-"}) passes a count of 3.
  args.insert(args.begin(), "velmo");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

// Gives "" when the command line is accepted, which then fails against the non-empty messages in
// the table. An exception of another type is not caught here and fails the test.
std::string UsageMessage(std::vector<const char*> args) {
  try {
    Parse(std::move(args));
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

TEST(OptionsTest, ReadsEveryOptionInBothForms) {
  // Values come as the next argument, after an equals sign, or attached to a short option as in
  // -t8. The one argument that is neither an option nor a value is the script.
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

  const Options defaults = Parse({"-i", "-"});
  EXPECT_EQ(defaults.output, "");
  EXPECT_EQ(defaults.end, -1);
  // 0 lies outside the 1 to 256 that -t accepts, so it can only mean that no count was given.
  EXPECT_EQ(defaults.threads, 0);
  EXPECT_EQ(defaults.script, "");
}

TEST(OptionsTest, ReadsTheCommands) {
  // --help needs no input, while a script without -i is refused below.
  EXPECT_EQ(Parse({"--help"}).mode, Mode::Help);
  EXPECT_EQ(Parse({"-i", "x", "--version"}).mode, Mode::Version);
  EXPECT_EQ(Parse({"-i", "testcard", "--info", "Weave"}).mode, Mode::Info);
  EXPECT_EQ(Parse({"-i", "testcard", "--measure-gain", "ZvRestore()"}).mode, Mode::MeasureGain);
  EXPECT_EQ(Parse({"-i", "in.y4m", "--estimate-blur"}).mode, Mode::EstimateBlur);
  // The range stands before --estimate-blur here, so the rule that the two go together must not
  // depend on their order.
  const Options range = Parse({"-i", "in.y4m", "--estimate-range", "30,20", "--estimate-blur"});
  EXPECT_EQ(range.estimateLine, 30);
  EXPECT_EQ(range.estimateDisk, 20);
  EXPECT_EQ(Parse({"--demo"}).demoOutput, "demo.png");
  EXPECT_EQ(Parse({"--demo", "d.png"}).demoOutput, "d.png");
  EXPECT_EQ(Parse({"--demo=e.png", "-t", "2"}).demoOutput, "e.png");
  EXPECT_EQ(Parse({"-i", "x", "--raw-out"}).format, OutputFormat::Raw);
}

TEST(OptionsTest, RefusesWhatItCannotUse) {
  // Messages repeat the option as it was typed, -t or --threads. In the row with -s, the -1 is
  // taken as its value and refused for its range, not as an unknown option.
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
    EXPECT_EQ(UsageMessage(c.args), c.message);
  }
}

}  // namespace
}  // namespace velmo
