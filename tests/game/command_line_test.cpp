// The command line: the safe-mode argument, and the usage and version texts.
#include "game/command_line.h"
#include "game/data_folder.h"
#include "game/settings.h"
#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The strings are literals, so the command-line functions may only read them; the vector has no
// null at its end, and the count passed beside it is what bounds it.
std::vector<char *> arguments(const std::vector<const char *> &args) {
    std::vector<char *> argv;
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    return argv;
}

struct SafeCase {
    std::vector<const char *> args;
    int safe;
};

TEST(CommandLine, SafeModeForAnyArgumentContainingSafeCaseSensitive) {
    // "ssafe" gives 0 though it contains "safe", so the match is not a plain substring search;
    // "SAFE" shows the case matters.
    const SafeCase cases[] = {
        {{"mok", "safe"}, 1},  {{"mok", "-safe"}, 1}, {{"mok", "nosafe"}, 1},
        {{"mok", "xsafe"}, 1}, {{"mok", "SAFE"}, 0},  {{"mok", "ssafe"}, 0},
        {{"mok", "saf"}, 0},   {{"mok"}, 0},          {{"mok", "x", "y", "safe"}, 1},
        {{"safe"}, 0}, // the program's own name is not an argument
    };
    for (const SafeCase &c : cases) {
        std::vector<char *> argv = arguments(c.args);
        // argv.back() names the case in a failure; for {"mok"} that is the program's name.
        EXPECT_EQ(command_line_safe((int)argv.size(), argv.data()), c.safe) << argv.back();
    }
}

// What command_line_answer writes for these arguments, and its result.
std::string answer(const std::vector<const char *> &args, int *result) {
    std::vector<char *> argv = arguments(args);
    // The answer is written to a real stream so it can be read back; if tmpfile fails, *result is
    // left as the caller set it.
    FILE *out = tmpfile();
    if (!out) return "tmpfile";
    *result = command_line_answer((int)argv.size(), argv.data(), out);
    std::string text;
    // After writing, the position is at the end, so reading without rewinding would give nothing.
    rewind(out);
    int c;
    while ((c = fgetc(out)) != EOF)
        text += (char)c;
    fclose(out);
    return text;
}

TEST(CommandLine, VersionAndUsageAnswerOnlyTheirOwnWords) {
    const struct {
        std::vector<const char *> args;
        int answered;
        // For unanswered cases this is "", and rfind("", 0) is always 0, so only the empty-text
        // check below counts.
        const char *starts;
    } cases[] = {
        {{"mok", "--version"}, 1, "mok 0."},
        {{"mok", "--help"}, 1, "Usage: mok"},
        {{"mok", "-h"}, 1, "Usage: mok"},
        {{"mok", "safe", "--help"}, 1, "Usage: mok"},
        {{"mok", "--version", "--help"}, 1, "Usage: mok"},
        {{"mok"}, 0, ""},
        {{"mok", "safe"}, 0, ""},
        {{"mok", "--helpsafe"}, 0, ""}, // safe mode, as any argument containing safe
        {{"mok", "-help"}, 0, ""},
        {{"mok", "--VERSION"}, 0, ""},
        {{"--version"}, 0, ""}, // the program's name is not an argument
    };
    for (const auto &c : cases) {
        // Starts at -1, which no answer gives, so an unset result fails.
        int result = -1;
        std::string text = answer(c.args, &result);
        EXPECT_EQ(result, c.answered) << c.args.back();
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.args.back() << ": " << text;
        if (!c.answered) {
            EXPECT_EQ(text, "");
        }
    }
    int result = 0;
    std::string version = answer({"mok", "--version"}, &result);
    // The whole version text must be exactly one line, with nothing else after it.
    EXPECT_EQ(version, std::string("mok ") + MOK_TEST_VERSION + "\n");
}

TEST(CommandLine, UsageNamesTheKeysTheWordsAndWhereThisStartFindsItsFiles) {
    ScratchDir dir;
    // A data folder with the font in the working folder is where this start finds its files, so
    // the usage must give its full path.
    mkdir("mok_datos", 0755);
    write_file("mok_datos/mok.ttf", "x");
    int result = 0;
    std::string text = answer({"mok", "--help"}, &result);
    for (const char *part : {"arrow keys", "Escape", "safe", "MOK_DATA_DIR", "MOK_LOG",
                             "XDG_CONFIG_HOME", "--version", "mok.ini"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_NE(text.find("  data " + dir.path + "/mok_datos\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  settings mok.ini\n"), std::string::npos) << text;
    // Every line of text fits a terminal of 80 columns; paths have lines of their own.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // Lines naming a path are exempt, because a path's length depends on where the scratch
        // folder lies.
        if (line.find('/') == std::string::npos) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        start = end + 1;
    }
    settings_locate(1);
}

// Without a place for the settings file, the usage says why.
TEST(CommandLine, UsageSaysWhyThereIsNoSettingsFile) {
    ScratchDir dir; // no mok_datos here: the settings go to the user's folder
    // A 5001-character path, long enough that no settings path can be made from it.
    std::string too_long = "/" + std::string(5000, 'c');
    const char *old = getenv("XDG_CONFIG_HOME");
    // The old value is kept so the environment can be restored before the checks; otherwise later
    // tests would see the long path.
    std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", too_long.c_str(), 1);
    int result = 0;
    std::string text = answer({"mok", "--help"}, &result);
    if (old)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(text.find("  settings none (XDG_CONFIG_HOME is too long a path)\n"),
              std::string::npos)
        << text;
    settings_locate(1);
}

} // namespace
