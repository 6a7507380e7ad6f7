// The data folder's search in its order, what it tells when a folder is
// passed over or none is found, and the paths of the game's files below it.
#include "game/data_folder.h"
#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a folder of the scratch tree holds. LOOP is a link to itself.
enum Holds { NOTHING, EMPTY_FOLDER, ONE_FILE, ALL_MARKS, PLAIN_FILE, LOOP };

// Builds one scratch folder in the given state; ASSERT failures return from this void helper, so
// the test goes on with the folder missing and fails at its own checks.
void make_folder(const std::string &path, Holds holds) {
    if (holds == NOTHING) return;
    // The parent is everything before the last slash and is made with mkdir -p, so deep paths such
    // as moved/share/games/mok/mok_datos get all their folders.
    ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
    if (holds == PLAIN_FILE) {
        write_file(path.c_str(), "not a folder");
        return;
    }
    if (holds == LOOP) {
        // The link's target is its own base name, taken relative to its folder, so root/env points
        // to "env", that is to itself, and following it fails with too many levels of symbolic
        // links.
        ASSERT_EQ(symlink(path.substr(path.rfind('/') + 1).c_str(), path.c_str()), 0) << path;
        return;
    }
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    // ONE_FILE holds just one of the four files ALL_MARKS writes, which the cases show is still
    // enough for a folder to be taken.
    if (holds == ONE_FILE) write_file((path + "/mapa1_color.jpg").c_str(), "x");
    if (holds == ALL_MARKS)
        for (const char *name : {"mok.ttf", "celula0.png", "mapa1_color.jpg", "mapa1_colision.jpg"})
            write_file((path + "/" + name).c_str(), "x");
}

// One row of the search table: what each of the four candidate folders holds, where the program
// sits, and the source, folder and message data_find must give.
struct FindCase {
    const char *name;
    const char *env; // MOK_DATA_DIR; null: unset; "@" prefix: below the scratch folder
    // env_holds fills root/env, working fills root/mok_datos, beside fills the installed tree's
    // share/games/mok/mok_datos, and own fills mok_datos next to the program.
    Holds env_holds, working, beside, own;
    const char *program; // below the scratch folder
    // One of the DATA_* results that data_find returns.
    int source;
    const char *found; // below the scratch folder ("mok_datos" stays relative)
    const char *told;  // on standard error, or in the report when none is found
};

class DataFind : public ::testing::TestWithParam<FindCase> {
  protected:
    ScratchDir dir;
    // The program path and MOK_DATA_DIR are process-wide, so both are reset after each case to
    // keep one case's setup out of the next.
    void TearDown() override {
        data_set_program(nullptr);
        unsetenv("MOK_DATA_DIR");
    }
};

TEST_P(DataFind, TakesTheFirstFolderThatHoldsTheGame) {
    const FindCase &c = GetParam();
    std::string root = dir.path;
    char real[PATH_MAX];
    // The scratch root is resolved through any links, so the absolute folders data_find reports
    // compare equal to root plus the table's suffix.
    ASSERT_NE(realpath(root.c_str(), real), nullptr);
    root = real;
    std::string env_folder = root + "/env";
    make_folder(env_folder, c.env_holds);
    make_folder(root + "/mok_datos", c.working);
    // With the program at moved/games/mok, this is ../share/games/mok/mok_datos seen from the
    // program's folder.
    make_folder(root + "/moved/share/games/mok/mok_datos", c.beside);
    std::string program = root + c.program;
    // mok_datos beside the program: for /built/mok it is /built/mok_datos.
    make_folder(program.substr(0, program.rfind('/')) + "/mok_datos", c.own);
    data_set_program(program.c_str());
    // "@env" values are joined onto the root; any other value, such as the relative "env", the
    // empty string or the over-long path, is set exactly as written.
    if (c.env)
        setenv("MOK_DATA_DIR", c.env[0] == '@' ? (root + (c.env + 1)).c_str() : c.env, 1);
    else
        unsetenv("MOK_DATA_DIR");

    char report[DATA_REPORT_CAPACITY];
    // Notes about folders that were passed over go to standard error, so that stream is captured
    // around the search alone.
    testing::internal::CaptureStderr();
    int source = data_find(report, sizeof report);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(source, c.source);
    // A found value starting with '/' is taken below the root; "mok_datos" is compared as it
    // stands, since the working folder is reported relative.
    std::string want = c.found[0] == '/' ? root + c.found : c.found;
    if (source != DATA_NOT_FOUND) {
        EXPECT_EQ(std::string(data_folder()), want);
    } else {
        // When no folder is found, the report buffer takes the place of standard error as the text
        // that is checked.
        told = report;
    }
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    // find("") always matches, so an empty expected message is checked separately: nothing at all
    // may be written.
    if (!c.told[0]) {
        EXPECT_EQ(told, "");
    }
}

// A MOK_DATA_DIR longer than any path.
const std::string too_long = "/" + std::string(5000, 'd');

// An installed tree's program is in moved/games; a build's in built.
const FindCase find_cases[] = {
    {"environment_first", "@/env", ALL_MARKS, ALL_MARKS, ALL_MARKS, ALL_MARKS, "/moved/games/mok",
     DATA_FROM_ENVIRONMENT, "/env", ""},
    {"environment_relative_to_the_working_folder", "env", ONE_FILE, ALL_MARKS, NOTHING, NOTHING,
     "/moved/games/mok", DATA_FROM_ENVIRONMENT, "/env", ""},
    {"environment_half_filled_is_taken", "@/env", ONE_FILE, ALL_MARKS, NOTHING, NOTHING,
     "/moved/games/mok", DATA_FROM_ENVIRONMENT, "/env", ""},
    {"environment_missing", "@/env", NOTHING, ALL_MARKS, NOTHING, NOTHING, "/moved/games/mok",
     DATA_FROM_WORKING_FOLDER, "mok_datos", "MOK_DATA_DIR names "},
    {"environment_empty_folder", "@/env", EMPTY_FOLDER, NOTHING, ALL_MARKS, NOTHING,
     "/moved/games/mok", DATA_BESIDE_PROGRAM, "/moved/share/games/mok/mok_datos",
     "which holds none of the game's files"},
    {"environment_a_file", "@/env", PLAIN_FILE, ALL_MARKS, NOTHING, NOTHING, "/moved/games/mok",
     DATA_FROM_WORKING_FOLDER, "mok_datos", "which is not a folder"},
    {"environment_set_empty", "", NOTHING, ALL_MARKS, NOTHING, NOTHING, "/moved/games/mok",
     DATA_FROM_WORKING_FOLDER, "mok_datos", ""},
    {"environment_loops", "@/env", LOOP, ALL_MARKS, NOTHING, NOTHING, "/moved/games/mok",
     DATA_FROM_WORKING_FOLDER, "mok_datos",
     "/env, which cannot be reached (Too many levels of symbolic links); the data comes from "},
    {"environment_too_long", too_long.c_str(), NOTHING, ALL_MARKS, NOTHING, NOTHING,
     "/moved/games/mok", DATA_FROM_WORKING_FOLDER, "mok_datos",
     "mok: MOK_DATA_DIR is 5001 characters long, more than a path may have (4095); the data "
     "comes from /"},
    {"working_folder", nullptr, NOTHING, ONE_FILE, ALL_MARKS, ALL_MARKS, "/moved/games/mok",
     DATA_FROM_WORKING_FOLDER, "mok_datos", ""},
    {"working_folder_a_file", nullptr, NOTHING, PLAIN_FILE, ALL_MARKS, NOTHING, "/moved/games/mok",
     DATA_BESIDE_PROGRAM, "/moved/share/games/mok/mok_datos", ""},
    {"installed_tree_of_the_program", nullptr, NOTHING, EMPTY_FOLDER, ALL_MARKS, ALL_MARKS,
     "/moved/games/mok", DATA_BESIDE_PROGRAM, "/moved/share/games/mok/mok_datos", ""},
    {"installed_tree_without_data_then_the_programs_folder", nullptr, NOTHING, NOTHING, NOTHING,
     ALL_MARKS, "/moved/games/mok", DATA_IN_PROGRAM_FOLDER, "/moved/games/mok_datos", ""},
    {"build_folder_of_the_program", nullptr, NOTHING, NOTHING, ALL_MARKS, ALL_MARKS, "/built/mok",
     DATA_IN_PROGRAM_FOLDER, "/built/mok_datos", ""},
    {"none_says_where_it_looked", "@/env", EMPTY_FOLDER, NOTHING, EMPTY_FOLDER, NOTHING,
     "/moved/games/mok", DATA_NOT_FOUND, "",
     "/env (MOK_DATA_DIR): holds none of the game's files\n"},
    {"none_names_the_working_folder", nullptr, NOTHING, NOTHING, NOTHING, NOTHING,
     "/moved/games/mok", DATA_NOT_FOUND, "", "/mok_datos: does not exist\n"},
    {"none_names_the_installed_folder", nullptr, NOTHING, NOTHING, NOTHING, NOTHING,
     "/moved/games/mok", DATA_NOT_FOUND, "", "/moved/share/games/mok/mok_datos: does not exist\n"},
    {"none_names_the_programs_folder", nullptr, NOTHING, NOTHING, NOTHING, PLAIN_FILE, "/built/mok",
     DATA_NOT_FOUND, "", "/built/mok_datos: is not a folder\n"},
    {"none_names_a_loop", nullptr, NOTHING, LOOP, NOTHING, NOTHING, "/moved/games/mok",
     DATA_NOT_FOUND, "", "/mok_datos: cannot be reached (Too many levels of symbolic links)\n"},
    {"none_names_a_variable_too_long", too_long.c_str(), NOTHING, NOTHING, NOTHING, NOTHING,
     "/moved/games/mok", DATA_NOT_FOUND, "",
     "  MOK_DATA_DIR: is 5001 characters long, more than a path may have (4095)\n"},
};

// Each case's name becomes its test's name, so names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Folders, DataFind, ::testing::ValuesIn(find_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder the player may not look into is told with the system's reason,
// not as one without the game's files. Looked at as an ordinary user, since
// root may look anywhere.
TEST(DataFindLocked, AFolderThatCannotBeReadSaysWhy) {
    ScratchDir dir;
    make_folder(dir.path + "/locked", ALL_MARKS);
    // The scratch folder is opened to other users so the child can reach into it; locked gets
    // 0600, with no search bit, so its files cannot be looked at.
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir.path + "/locked").c_str(), 0600), 0);
    setenv("MOK_DATA_DIR", (dir.path + "/locked").c_str(), 1);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // The search runs in a child so that dropping privileges leaves the test process unchanged.
    pid_t pid = fork();
    if (pid == 0) {
        // The group is changed before the user, since after setuid the process could no longer
        // change its group; exit code 3 marks a failed switch.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        char report[DATA_REPORT_CAPACITY];
        int source = data_find(report, sizeof report);
        // The report travels back through the pipe; exit codes 4 and 5 tell a failed write from an
        // unexpected find, and 0 means not found, as wanted.
        if (write(channel[1], report, strlen(report)) < 0) _exit(4);
        _exit(source == DATA_NOT_FOUND ? 0 : 5);
    }
    // The parent closes its write end so that read sees end of file once the child has exited.
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, (size_t)n);
    close(channel[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    unsetenv("MOK_DATA_DIR");
    // A status of 0 holds only for a normal exit with code 0.
    EXPECT_EQ(status, 0);
    EXPECT_NE(report.find("/locked (MOK_DATA_DIR): cannot be read (Permission denied)\n"),
              std::string::npos)
        << report;
}

TEST(DataPath, NamesEveryFileInTheFolderFound) {
    ScratchDir dir;
    make_folder(dir.path + "/data", ALL_MARKS);
    // A relative name is looked up from the working folder; the variable is unset right after the
    // search, since data_folder keeps what was found.
    setenv("MOK_DATA_DIR", "data", 1);
    char report[DATA_REPORT_CAPACITY];
    ASSERT_EQ(data_find(report, sizeof report), DATA_FROM_ENVIRONMENT);
    unsetenv("MOK_DATA_DIR");
    std::string folder = data_folder();
    const struct {
        std::string name, path;
    } cases[] = {
        {"celula0.png", folder + "/celula0.png"},
        {"", folder + "/"},
        {std::string(DATA_PATH_CAPACITY, 'x'), ""}, // too long for a path
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(data_path(c.name.c_str()).text), c.path) << c.name.substr(0, 40);
    // The working folder keeps the game's own relative names.
    make_folder(dir.path + "/mok_datos", ONE_FILE);
    ASSERT_EQ(data_find(report, sizeof report), DATA_FROM_WORKING_FOLDER);
    EXPECT_STREQ(data_path("logo.png").text, "mok_datos/logo.png");
}

TEST(DataRead, ReadsAWholeFileOrSaysWhyNot) {
    ScratchDir dir;
    make_folder(dir.path + "/mok_datos", ONE_FILE);
    char report[DATA_REPORT_CAPACITY];
    ASSERT_EQ(data_find(report, sizeof report), DATA_FROM_WORKING_FOLDER);
    // Ten bytes with a NUL inside, written with their length, so data_read must return binary
    // content whole.
    write_file("mok_datos/font.ttf", std::string("font\0bytes", 10));
    write_file("mok_datos/empty.ttf", "");
    // A folder under a file's name, to reach the "is not a file" refusal.
    mkdir("mok_datos/folder.ttf", 0755);
    const struct {
        const char *file;
        size_t limit;
        const char *content; // null: refused
        const char *why;
    } cases[] = {
        {"font.ttf", 10, "font\0bytes", ""},
        {"empty.ttf", 10, "", ""},
        {"font.ttf", 9, nullptr, "is too large (10 bytes; the game reads at most 9)"},
        {"missing.ttf", 10, nullptr, "cannot be read (No such file or directory)"},
        {"folder.ttf", 10, nullptr, "is not a file"},
    };
    for (const auto &c : cases) {
        // why starts empty because a successful read must leave it so.
        char why[128] = "";
        // size starts at 99 so the checks show data_read sets it, to 0 on a refusal and for an
        // empty file.
        size_t size = 99;
        unsigned char *bytes = data_read(c.file, c.limit, &size, why, sizeof why);
        EXPECT_EQ(bytes != nullptr, c.content != nullptr) << c.file;
        EXPECT_STREQ(why, c.why) << c.file;
        if (bytes && c.content) {
            // Compared by size, not up to the first NUL, so the bytes after the NUL count too.
            EXPECT_EQ(std::string((const char *)bytes, size), std::string(c.content, size))
                << c.file;
            EXPECT_EQ(size, c.file == std::string("font.ttf") ? 10u : 0u);
        } else {
            EXPECT_EQ(size, 0u) << c.file;
        }
        // free on null does nothing, so refused reads are freed the same way as successful ones.
        free(bytes);
    }
}

} // namespace
