/*
 * Tests of the command-line option parser. Each test turns a list of words into a main-style
 * argument vector with Args. It then runs ResizerSampleOptions::parse through parse(), which
 * captures stdout and stderr, and compares the success flag, both captured streams and the parsed
 * fields with what each case expects. Most tests are tables of cases run in a loop, with fresh
 * options and arguments for each case. The static lookups BaseOptions::findValue, findFlag and
 * findUInt, and quor_app::suggestKey, are also called directly on an argument vector.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"

using quor_app::BaseOptions;
using quor_app::ResizerSampleOptions;

namespace {

// A mutable argument vector, as main receives it.
struct Args {
    // The program name is inserted before the pointers are taken, so argv[0] is the name and the
    // first key sits at argv[1], as the parser expects. Taking the pointers after the insert also
    // matters because inserting can reallocate storage and move its strings.
    explicit Args(std::vector<std::string> words) : storage(std::move(words))
    {
        storage.insert(storage.begin(), "quor_resize");
        for (std::string& word : storage) pointers.push_back(word.data());
        // The trailing null makes argv[argc] null, as it is for main. argc() comes from
        // storage.size(), so the null is not counted.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage.size()); }
    char** argv() { return pointers.data(); }

    // The pointers in the next field point into these strings. Storage must not change after
    // construction, and an Args must be used where it was built: a copy's pointers would still
    // point into the original's strings.
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

struct ParseResult {
    bool ok;
    std::string out;
    std::string err;
};

// Both streams are captured before parse runs, so every notice and error it prints lands in the
// result rather than on the console. GetCaptured* ends each capture and returns its text.
ParseResult parse(ResizerSampleOptions& options, Args& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = options.parse(args.argc(), args.argv());
    return {ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// The shortest command line that parses cleanly: an input, an output and a width. Several cases
// check that the 640 is kept.
const std::vector<std::string> kMinimal = {"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", "640"};

// The extra words come after the minimal ones, so a key repeated in them is the last occurrence.
// For example, minimalWith({"-i", "b.ppm"}) ends with InputPath "b.ppm" and a notice that -i was
// given twice.
std::vector<std::string> minimalWith(std::vector<std::string> extra)
{
    std::vector<std::string> words = kMinimal;
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

}  // namespace

// Each case gives the arguments, the expected result of parse, the exact stderr and stdout, and an
// optional check of the parsed fields. The streams are compared whole, so any unexpected extra
// notice fails the case.
TEST(Options, ParseCases)
{
    using Check = std::function<void(const ResizerSampleOptions&)>;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool ok;
        std::string err;
        std::string out;
        Check check;
    };
    // widthError substitutes the width for %d. For example, widthError(0) gives "Unsupported
    // output image width - 0. Minimum width is 1\n", which is expected both for an explicit 0 and
    // for a missing -outputWidth.
    const std::string widthMessage = "Unsupported output image width - %d. Minimum width is 1\n";
    auto widthError = [&](int width) {
        std::string message = widthMessage;
        return message.replace(message.find("%d"), 2, std::to_string(width));
    };

    // The order of cases does not matter: the loop below builds new options and arguments for each
    // one.
    const Case cases[] = {
        {"no arguments", {}, true, "", "", [](const auto& o) { EXPECT_TRUE(o.Help); }},
        {"help alone", {"-help"}, true, "", "", [](const auto& o) { EXPECT_TRUE(o.Help); }},
        {"help with a width", {"--HELP", "-outputWidth", "64"}, true, "", "",
         [](const auto& o) { EXPECT_TRUE(o.Help); }},
        // The help is printed alone: the size options are not judged then.
        {"help with a wrong width", {"-help", "-outputWidth", "64x"}, true, "", "",
         [](const auto& o) { EXPECT_TRUE(o.Help); }},
        {"dashes and case do not matter", {"--I", "in.ppm", "-O", "out.ppm", "outputwidth", "640"}, true, "", "",
         [](const auto& o) {
             // Keys match with one or two dashes, in any letter case, and even with no dash at all
             // ("outputwidth").
             EXPECT_STREQ(o.InputPath, "in.ppm");
             EXPECT_STREQ(o.OutputPath, "out.ppm");
             EXPECT_EQ(o.OutputWidth, 640u);
             EXPECT_FALSE(o.Help);
             EXPECT_FALSE(o.HeightSet);
             EXPECT_FALSE(o.BackgroundEnabled);
         }},
        {"defaults after a minimal command line", kMinimal, true, "", "",
         [](const auto& o) {
             // These are the values a command line that sets none of these options leaves in
             // place.
             EXPECT_EQ(o.RepeatCount, 1u);
             EXPECT_EQ(o.NumberOfThreads, 1u);
             EXPECT_EQ(o.NumberOfReaderThreads, 1u);
             EXPECT_EQ(o.NumberOfWriterThreads, 1u);
             EXPECT_EQ(o.BitsPerChannel, 8u);
             EXPECT_EQ(o.BatchSize, 1u);
             EXPECT_EQ(o.QueueSize, 16u);
             EXPECT_EQ(o.DeviceId, 0u);
             EXPECT_EQ(o.LogFile, nullptr);
             EXPECT_EQ(o.Lut, nullptr);
             EXPECT_FALSE(o.IsFolder);
             EXPECT_FALSE(o.Info);
             EXPECT_FALSE(o.ConvertToBGR);
             EXPECT_EQ(o.ShiftX, 0.0f);
             EXPECT_EQ(o.ShiftY, 0.0f);
         }},
        {"input missing", {"-o", "out.ppm", "-outputWidth", "640"}, false, "Input path parameter is not found\n", "",
         nullptr},
        {"value attached with = is no value", {"-i", "a.ppm", "-o=out.ppm", "-outputWidth", "640"}, false,
         "Unknown option -o=out.ppm is ignored; did you mean -o?\nOutput file parameter is not found; did you mean -o?\n",
         "", nullptr},
        {"last of repeated keys wins, with a notice", minimalWith({"-i", "b.ppm"}), true,
         "Option -i is given 2 times: the last value, b.ppm, is used\n", "",
         [](const auto& o) { EXPECT_STREQ(o.InputPath, "b.ppm"); }},
        {"every occurrence of a number is checked", minimalWith({"-outputWidth", "abc"}), false,
         "Incorrect -outputWidth option (-outputWidth abc): a number from 0 to 4294967295 is expected\n", "", nullptr},
        {"a corrected number wins", minimalWith({"-outputWidth", "64"}), true,
         "Option -outputWidth is given 2 times: the last value, 64, is used\n", "",
         [](const auto& o) { EXPECT_EQ(o.OutputWidth, 64u); }},
        {"key in last position has no value", {"-o", "out.ppm", "-outputWidth", "640", "-i"}, false,
         "Option -i needs a value\n", "", nullptr},
        {"log in last position has no value", minimalWith({"-log"}), false, "Option -log needs a value\n", "", nullptr},
        {"device in last position has no value", minimalWith({"-d"}), false, "Option -d needs a value\n", "", nullptr},
        {"quality in last position has no value", minimalWith({"--quality"}), false,
         "Option --quality needs a value\n", "", nullptr},
        {"output height in last position has no value", minimalWith({"-outputHeight"}), false,
         "Option -outputHeight needs a value\n", "", nullptr},
        {"a value that looks like a key is a value", minimalWith({"-log", "-d"}), true, "", "",
         [](const auto& o) { EXPECT_STREQ(o.LogFile, "-d"); }},
        {"numbers may carry white space", minimalWith({"-repeat", " 3 "}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.RepeatCount, 3u); }},
        {"width 0 fails", {"-i", "a.ppm", "-o", "b.ppm", "-outputWidth", "0"}, false, widthError(0), "", nullptr},
        {"width 1 passes", {"-i", "a.ppm", "-o", "b.ppm", "-outputWidth", "1"}, true, "", "",
         [](const auto& o) { EXPECT_EQ(o.OutputWidth, 1u); }},
        {"width absent reads as 0", {"-i", "a.ppm", "-o", "b.ppm"}, false, widthError(0), "", nullptr},
        {"height 10 accepted by the parser", minimalWith({"-outputHeight", "10"}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.OutputHeight, 10u); EXPECT_TRUE(o.HeightSet); }},
        {"background of three", minimalWith({"-background", "10,20,30"}), true, "", "",
         [](const auto& o) {
             // The three comma-separated numbers fill Background in order. With one number, only
             // Background[0] is checked. Two numbers, or a word, print an error but parse still
             // succeeds with the background off, while a value above 65535 makes parse fail.
             EXPECT_TRUE(o.BackgroundEnabled);
             EXPECT_EQ(o.Background[0], 10);
             EXPECT_EQ(o.Background[1], 20);
             EXPECT_EQ(o.Background[2], 30);
         }},
        {"background of one", minimalWith({"-background", "7"}), true, "", "",
         [](const auto& o) { EXPECT_TRUE(o.BackgroundEnabled); EXPECT_EQ(o.Background[0], 7); }},
        {"background unreadable", minimalWith({"-background", "x"}), true,
         "Incorrect -background option (-background x)\n", "", [](const auto& o) { EXPECT_FALSE(o.BackgroundEnabled); }},
        {"background of two", minimalWith({"-background", "1,2"}), true,
         "Incorrect -background option (-background 1,2)\n", "",
         [](const auto& o) { EXPECT_FALSE(o.BackgroundEnabled); }},
        {"height alone", {"-i", "a.ppm", "-o", "b.ppm", "-outputHeight", "100"}, true, "", "",
         [](const auto& o) { EXPECT_EQ(o.OutputWidth, 0u); EXPECT_EQ(o.OutputHeight, 100u); }},
        {"fit in any letter case, only shrinking", minimalWith({"-outputHeight", "64", "-fit", "Cover", "-onlyshrink"}),
         true, "", "", [](const auto& o) { EXPECT_EQ(o.Fit, QUOR_FIT_COVER); EXPECT_TRUE(o.OnlyShrink); }},
        {"no fit is a stretch", minimalWith({}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.Fit, QUOR_FIT_STRETCH); EXPECT_FALSE(o.OnlyShrink); }},
        {"background above 16 bits", minimalWith({"-background", "65536"}), false,
         "Incorrect -background option (-background 65536): 65536 is outside the range 0 to 65535\n", "", nullptr},
        // Headerless files have no size for the maxima to come from.
        {"folder of raw files without maxima", {"-if", "dir/*.raw", "-o", "out.ppm", "-outputWidth", "64"}, false,
         "maxWidth or maxHeight option was not set\n", "", nullptr},
        {"raw file listed without a maximum", {"-if", "a.ppm", "b.RAW", "-o", "out.ppm", "-outputWidth", "64",
                                               "-maxWidth", "100"}, false,
         "maxWidth or maxHeight option was not set\n", "", nullptr},
        {"folder without maxima reads them from the files", {"-if", "dir/*.ppm", "-o", "out.ppm", "-outputWidth", "64"},
         true, "", "", [](const auto& o) { EXPECT_EQ(o.MaxWidth, 0u); EXPECT_EQ(o.MaxHeight, 0u); }},
        {"folder with maxima", {"-if", "dir/*.ppm", "-o", "out.ppm", "-outputWidth", "64", "-maxWidth", "100",
                                "-maxHeight", "50"}, true, "", "",
         [](const auto& o) {
             // -if sets IsFolder and stores the mask itself in InputPath. Without -maxWidth and
             // -maxHeight, the maxima stay 0, which is accepted for a .ppm mask but refused for a
             // .raw mask or a listed .raw file.
             EXPECT_TRUE(o.IsFolder);
             EXPECT_STREQ(o.InputPath, "dir/*.ppm");
             EXPECT_EQ(o.MaxWidth, 100u);
             EXPECT_EQ(o.MaxHeight, 50u);
         }},
        {"w raises maxWidth", minimalWith({"-w", "4000", "-maxWidth", "1000", "-h", "10", "-maxHeight", "20"}), true,
         "", "", [](const auto& o) { EXPECT_EQ(o.MaxWidth, 4000u); EXPECT_EQ(o.MaxHeight, 20u); }},
        {"smaller w keeps maxWidth", minimalWith({"-w", "500", "-maxWidth", "1000"}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.MaxWidth, 1000u); EXPECT_EQ(o.Width, 500u); }},
        {"corrections", minimalWith({"-bits", "12", "-repeat", "0", "-queue", "0", "-thread", "0", "-threadR", "3"}),
         true, "", "",
         [](const auto& o) {
             // Out-of-range values are replaced silently. For example, repeat 0 becomes 1, queue 0
             // becomes 16 and thread 0 becomes 1, while bits 12 and threadR 3 are kept. The next
             // case shows that bits 9 becomes 8.
             EXPECT_EQ(o.BitsPerChannel, 12u);
             EXPECT_EQ(o.RepeatCount, 1u);
             EXPECT_EQ(o.QueueSize, 16u);
             EXPECT_EQ(o.NumberOfThreads, 1u);
             EXPECT_EQ(o.NumberOfReaderThreads, 3u);
         }},
        {"bits 9 becomes 8", minimalWith({"-bits", "9", "-repeat", "3"}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.BitsPerChannel, 8u); EXPECT_EQ(o.RepeatCount, 3u); }},
        {"device 3", minimalWith({"-d", "3"}), true, "", "", [](const auto& o) { EXPECT_EQ(o.DeviceId, 3u); }},
        {"batch 0 notice on stdout", minimalWith({"-b", "0"}), true, "",
         "The specified batch size is invalid. Setting it to default.\n",
         [](const auto& o) { EXPECT_EQ(o.BatchSize, 1u); }},
        // -quiet silences the notice, before or after it on the command line.
        {"batch 0 under a later -quiet", minimalWith({"-b", "0", "-quiet"}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.BatchSize, 1u); }},
        {"batch 0 under an earlier -quiet", {"--QUIET", "-b", "0", "-i", "a.ppm", "-o", "b.ppm", "-outputWidth", "64"},
         true, "", "", [](const auto& o) { EXPECT_EQ(o.BatchSize, 1u); }},
        {"batch key last is silent", minimalWith({"-b"}), true, "", "",
         [](const auto& o) { EXPECT_EQ(o.BatchSize, 1u); }},
        {"flags", minimalWith({"-info=1", "--ASYNC", "-exclusive", "-binfo", "-discard", "-cpu", "-multiprocess"}), true,
         "", "",
         [](const auto& o) {
             // Flags are found whatever follows an '=' ("-info=1") and whatever their case
             // ("--ASYNC"). The case after this one shows that even a value word spelling "info"
             // sets Info.
             EXPECT_TRUE(o.Info);
             EXPECT_TRUE(o.Async);
             EXPECT_TRUE(o.Exclusive);
             EXPECT_TRUE(o.BenchmarkInfo);
             EXPECT_TRUE(o.Discard);
             EXPECT_TRUE(o.Cpu);
             EXPECT_TRUE(o.MultiProcess);
         }},
        {"a value spelling a flag sets it", {"-i", "a.ppm", "-o", "info", "-outputWidth", "64"}, true, "", "",
         [](const auto& o) { EXPECT_TRUE(o.Info); }},
        {"texts", minimalWith({"-log", "trace.txt", "-lut", "l.txt"}), true, "", "",
         [](const auto& o) { EXPECT_STREQ(o.LogFile, "trace.txt"); EXPECT_STREQ(o.Lut, "l.txt"); }},
        {"upper-case BMP output converts", {"-i", "a.bmp", "-o", "x.BMP", "-outputWidth", "64"}, true, "", "",
         [](const auto& o) { EXPECT_TRUE(o.ConvertToBGR); }},
        {"jpg output stays red first", {"-i", "a.ppm", "-o", "x.jpg", "-outputWidth", "64"}, true, "", "",
         [](const auto& o) { EXPECT_FALSE(o.ConvertToBGR); }},
        {"bmp.ppm output does not convert", {"-i", "a.ppm", "-o", "x.bmp.ppm", "-outputWidth", "64"}, true, "", "",
         [](const auto& o) { EXPECT_FALSE(o.ConvertToBGR); }},
    };
    // SCOPED_TRACE labels any failure with the case's description. check is null for failing
    // cases, whose fields are not examined.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResizerSampleOptions options;
        Args args(c.args);
        const ParseResult result = parse(options, args);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out);
        if (c.check) c.check(options);
    }
}

// Every numeric option reads its value with one strict rule: a whole decimal
// number within the option's range, or the parse fails with a message naming
// the option.
TEST(Options, NumbersAreReadStrictly)
{
    // Builds the exact message for a refused number. The upper bound depends on the option:
    // 4294967295 for most, 2147483647 for -d and 100000 for -repeat.
    auto incorrect = [](const std::string& key, const std::string& value, const std::string& maximum) {
        return "Incorrect -" + key + " option (-" + key + " " + value + "): a number from 0 to " + maximum +
               " is expected\n";
    };
    const std::string u32 = "4294967295";
    const std::string i32 = "2147483647";
    struct Refused {
        std::vector<std::string> args;
        std::string err;
    };
    // The refused forms are overflow (4294967360 is 65 above the 32-bit maximum), trailing
    // letters, a minus sign (even "-0"), an exponent, hex, a decimal point, an inner space, an
    // empty string and a lone "+". Each case that needs one supplies its own -outputWidth, so the
    // only fault is the value being tested.
    const Refused refused[] = {
        {{"-outputWidth", "4294967360"}, incorrect("outputWidth", "4294967360", u32)},
        {{"-outputWidth", "64abc"}, incorrect("outputWidth", "64abc", u32)},
        {{"-outputWidth", "abc"}, incorrect("outputWidth", "abc", u32)},
        {{"-outputWidth", "-1"}, incorrect("outputWidth", "-1", u32)},
        {{"-outputWidth", "64", "-outputHeight", "1e3"}, incorrect("outputHeight", "1e3", u32)},
        {{"-outputWidth", "64", "-d", "4294967296"}, incorrect("d", "4294967296", i32)},
        {{"-outputWidth", "64", "-d", "-1"}, incorrect("d", "-1", i32)},
        {{"-outputWidth", "64", "-d", "2147483648"}, incorrect("d", "2147483648", i32)},
        {{"-outputWidth", "64", "-repeat", "-1"}, incorrect("repeat", "-1", "100000")},
        {{"-outputWidth", "64", "-repeat", "4294967295"}, incorrect("repeat", "4294967295", "100000")},
        {{"-outputWidth", "64", "-repeat", "100001"}, incorrect("repeat", "100001", "100000")},
        {{"-outputWidth", "64", "-maxWidth", "0x100"}, incorrect("maxWidth", "0x100", u32)},
        {{"-outputWidth", "64", "-MAXHEIGHT", "99999999999999999999"}, incorrect("maxHeight", "99999999999999999999", u32)},
        {{"-outputWidth", "64", "-w", ""}, incorrect("w", "", u32)},
        {{"-outputWidth", "64", "-h", "+"}, incorrect("h", "+", u32)},
        {{"-outputWidth", "64", "-bits", "1 2"}, incorrect("bits", "1 2", u32)},
        {{"-outputWidth", "64", "-b", "-0"}, incorrect("b", "-0", u32)},
        {{"-outputWidth", "64", "-queue", "16.0"}, incorrect("queue", "16.0", u32)},
        {{"-outputWidth", "64", "-thread", "two"}, incorrect("thread", "two", u32)},
        {{"-outputWidth", "64", "-threadR", "-2"}, incorrect("threadR", "-2", u32)},
        {{"-outputWidth", "64", "-threadW", "4294967296"}, incorrect("threadW", "4294967296", u32)},
    };
    // The trace names the bad value, and stdout must stay empty: a refused number prints nothing
    // there.
    for (const Refused& c : refused) {
        std::vector<std::string> words = {"-i", "in.ppm", "-o", "out.ppm"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        ResizerSampleOptions options;
        Args args(words);
        const ParseResult result = parse(options, args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }

    // The edges of each range, white space around the digits and a plus sign are numbers.
    ResizerSampleOptions options;
    // These values are accepted at the very top of their ranges: 4294967295, 2147483647 and
    // 100000. " +12 " reads as 12 and "007" as 7. "-b 0" passes the number check, is then reset to
    // 1, and prints the stdout notice checked below.
    Args args(minimalWith({"-outputHeight", "4294967295", "-d", "2147483647", "-repeat", "100000", "-maxWidth",
                           " +12 ", "-w", "007", "-b", "0"}));
    const ParseResult result = parse(options, args);
    ASSERT_TRUE(result.ok) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(options.OutputHeight, 4294967295u);
    EXPECT_EQ(options.DeviceId, 2147483647u);
    EXPECT_EQ(options.RepeatCount, 100000u);
    EXPECT_EQ(options.MaxWidth, 12u);
    EXPECT_EQ(options.Width, 7u);
    EXPECT_EQ(options.BatchSize, 1u);
    EXPECT_EQ(result.out, "The specified batch size is invalid. Setting it to default.\n");
}

// An argument that is neither a known key nor a key's value is named on stderr
// and otherwise ignored.
TEST(Options, UnknownOptionsAreNamedAndIgnored)
{
    // Only the streams are compared here. Whether parse succeeds follows from the required options
    // supplied by minimalWith.
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::string err;
    };
    // "-bogus 3" and "-x -y 2" show that the word right after an unknown key is not named, while a
    // lone "stray" is. A "-1" after -outputHeight is taken as that key's value, not as an unknown
    // key.
    const Case cases[] = {
        {"an unknown option with its value", {"-bogus", "3"}, "Unknown option -bogus is ignored\n"},
        {"a misspelt key gets the nearest one", {"--outputwidht", "64"},
         "Unknown option --outputwidht is ignored; did you mean -outputWidth?\n"},
        {"a stray word", {"stray"}, "Unknown option stray is ignored\n"},
        {"two unknown options in a row", {"-x", "-y", "2"},
         "Unknown option -x is ignored\nUnknown option -y is ignored\n"},
        {"a negative value belongs to its key", {"-outputHeight", "-1"},
         "Incorrect -outputHeight option (-outputHeight -1): a number from 0 to 4294967295 is expected\n"},
        {"known keys in every spelling", {"--INFO=1", "cpu", "-background", "1,2,3", "-b"}, ""},
        {"a value that spells a key is a value", {"-lut", "-bogus"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResizerSampleOptions options;
        Args args(minimalWith(c.extra));
        const ParseResult result = parse(options, args);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }

    // The program goes on with what it knows.
    ResizerSampleOptions options;
    Args args(minimalWith({"-bogus", "3", "-info"}));
    ASSERT_TRUE(parse(options, args).ok);
    EXPECT_TRUE(options.Info);
    EXPECT_EQ(options.OutputWidth, 640u);
}

// suggestKey returns the suggested key without its dash, or null when no key is close enough.
TEST(Options, SuggestionsAreTheNearestKeyWithinTwoEdits)
{
    struct Case {
        const char* argument;
        const char* suggestion;  // null: none
    };
    // The tie case "-ii" expects "i", the first of the equally near keys in the table. "-x" gets
    // nothing because one edit is its whole length. "stray" gets nothing because it has no dash,
    // even though "strip" is two edits away.
    const Case cases[] = {
        {"-outputWidht", "outputWidth"},    // two neighbours exchanged: one edit
        {"--OUTPUTWITH", "outputWidth"},    // a letter missing, any case
        {"-outptuHieght", "outputHeight"},  // two exchanges
        {"-outputWdth=3", "outputWidth"},   // the part before '='
        {"-qualty", "quality"},
        {"-maxwidht", "maxWidth"},
        {"-infoo", "info"},
        {"-verison", "version"},
        {"-exactDecoed", "exactDecode"},
        {"-ii", "i"},                       // a tie: the first key of the table
        {"-outpWdth", nullptr},             // three edits
        {"-x", nullptr},                    // as many edits as letters
        {"-0", nullptr},
        {"-bogus", nullptr},
        {"stray", nullptr},                 // a word without a dash, though near -strip
        {"-stirp", "strip"},
    };
    // Both sides are turned into strings, with "(none)" standing for null, so a failure prints
    // readable text instead of comparing pointers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const char* suggestion = quor_app::suggestKey(c.argument);
        EXPECT_EQ(suggestion != nullptr ? std::string(suggestion) : "(none)",
                  c.suggestion != nullptr ? std::string(c.suggestion) : "(none)");
    }

    // A value then found missing repeats the suggestion on its failure line.
    const struct {
        std::vector<std::string> words;
        std::string err;
    } failures[] = {
        {{"-i", "in.ppm", "-o", "out.ppm", "-outputWidht", "64"},
         "Unknown option -outputWidht is ignored; did you mean -outputWidth?\n"
         "Unsupported output image width - 0. Minimum width is 1; did you mean -outputWidth?\n"},
        {{"-ii", "in.ppm", "-o", "out.ppm", "-outputWidth", "64"},
         "Unknown option -ii is ignored; did you mean -i?\nInput path parameter is not found; did you mean -i?\n"},
        {{"-i", "in.ppm", "-oo", "out.ppm", "-outputWidth", "64"},
         "Unknown option -oo is ignored; did you mean -o?\nOutput file parameter is not found; did you mean -o?\n"},
        {{"-if", "*.raw", "-o", "*.ppm", "-outputWidth", "64", "-maxWidht", "9", "-maxHeight", "9"},
         "Unknown option -maxWidht is ignored; did you mean -maxWidth?\n"
         "maxWidth or maxHeight option was not set; did you mean -maxWidth?\n"},
        // A suggestion for another key leaves the failure line as it is.
        {{"-i", "in.ppm", "-o", "out.ppm", "-infoo"},
         "Unknown option -infoo is ignored; did you mean -info?\nUnsupported output image width - 0. Minimum width is 1\n"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.err);
        ResizerSampleOptions options;
        Args args(failure.words);
        const ParseResult result = parse(options, args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.err, failure.err);
    }
}

// findValue returns the value exactly as given: surrounding white space is kept here, unlike in
// numbers, where it is accepted and dropped.
TEST(Options, ValuesAreKeptVerbatim)
{
    // A path that ends in white space names another file than the one without it.
    Args args({"-o", "out.ppm \t ", "-x", "   "});
    const char* value = nullptr;
    ASSERT_TRUE(BaseOptions::findValue(args.argc(), args.argv(), "o", value));
    EXPECT_STREQ(value, "out.ppm \t ");
    ASSERT_TRUE(BaseOptions::findValue(args.argc(), args.argv(), "x", value));
    EXPECT_STREQ(value, "   ");
}

// "-input" does not match key "i", and a miss resets the value to null, which is why "unchanged"
// is expected to become nullptr. "-o=out.ppm" gives o no value, yet findFlag finds "o" because a
// flag counts the part before '='. "inf" does not match "-info". findUInt with an absent key
// returns true and stores the default 7.
TEST(Options, LookupsMatchTheWholeKey)
{
    Args args({"-input", "a", "-info=1", "--", "x", "-o=out.ppm"});
    const char* value = "unchanged";
    EXPECT_FALSE(BaseOptions::findValue(args.argc(), args.argv(), "i", value));
    EXPECT_EQ(value, nullptr);
    EXPECT_FALSE(BaseOptions::findValue(args.argc(), args.argv(), "o", value));
    EXPECT_TRUE(BaseOptions::findFlag(args.argc(), args.argv(), "info"));
    EXPECT_TRUE(BaseOptions::findFlag(args.argc(), args.argv(), "o"));
    EXPECT_FALSE(BaseOptions::findFlag(args.argc(), args.argv(), "inf"));
    uint32_t number = 0;
    EXPECT_TRUE(BaseOptions::findUInt(args.argc(), args.argv(), "missing", number, 7));
    EXPECT_EQ(number, 7u);
}

// Names after -if's value that are not options (a mask the shell expanded)
// are the batch, in their order; one name is a mask as always.
TEST(Options, FilesListedAfterIfAreTheBatch)
{
    // The words after -if's value that are not keys become InputFiles. With a single name the list
    // stays empty and the name is treated as a mask.
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::vector<std::string> files;
        std::string err;
    };
    const std::vector<std::string> sizes = {"-maxWidth", "100", "-maxHeight", "100", "-outputWidth", "64"};
    // In "the last -if decides", only the last -if's list is kept: y.jpg after the first -if is
    // reported as unknown, and the repeat notice names only a.jpg. A word that does not follow the
    // -if value directly is reported as unknown.
    const Case cases[] = {
        {"an expanded mask", {"-if", "c.jpg", "a.jpg", "b.JPG", "-o", "o_*.jpg"}, {"c.jpg", "a.jpg", "b.JPG"}, ""},
        {"a quoted mask", {"-if", "*.jpg", "-o", "o_*.jpg"}, {}, ""},
        {"the list ends the command line", {"-o", "o_*.jpg", "-if", "b.jpg", "a.jpg"}, {"b.jpg", "a.jpg"}, ""},
        {"the last -if decides", {"-if", "x.jpg", "y.jpg", "-if", "a.jpg", "b.jpg", "-o", "o_*.jpg"},
         {"a.jpg", "b.jpg"},
         "Unknown option y.jpg is ignored\n"
         "Option -if is given 2 times: the last value, a.jpg, is used\n"},
        {"a word not right after the value is still unknown", {"-if", "a.jpg", "-o", "o_*.jpg", "stray"}, {},
         "Unknown option stray is ignored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResizerSampleOptions options;
        std::vector<std::string> words = c.words;
        words.insert(words.end(), sizes.begin(), sizes.end());
        Args args(words);
        const ParseResult result = parse(options, args);
        ASSERT_TRUE(result.ok) << result.err;
        // IsFolder is set in every case, whether -if is given a quoted mask or an expanded list.
        EXPECT_TRUE(options.IsFolder);
        EXPECT_EQ(options.InputFiles, c.files);
        EXPECT_EQ(result.err, c.err);
    }
}
