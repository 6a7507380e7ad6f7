// The data folder's search in its order, what it tells when a folder is
// passed over or none is found, and the paths of the game's files below it.
#include "game/data_folder.h"
#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

namespace {

// What a folder of the scratch tree holds.
enum Holds { NOTHING, EMPTY_FOLDER, ONE_FILE, ALL_MARKS, PLAIN_FILE };

void make_folder(const std::string &path, Holds holds) {
    if (holds == NOTHING) return;
    ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
    if (holds == PLAIN_FILE) {
        write_file(path.c_str(), "not a folder");
        return;
    }
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    if (holds == ONE_FILE) write_file((path + "/mapa1_color.jpg").c_str(), "x");
    if (holds == ALL_MARKS)
        for (const char *name : {"mok.ttf", "celula0.png", "mapa1_color.jpg", "mapa1_colision.jpg"})
            write_file((path + "/" + name).c_str(), "x");
}

struct FindCase {
    const char *name;
    const char *env; // MOK_DATA_DIR; null: unset; "@" prefix: below the scratch folder
    Holds env_holds, working, beside, own;
    const char *program; // below the scratch folder
    int source;
    const char *found; // below the scratch folder ("mok_datos" stays relative)
    const char *told;  // on standard error, or in the report when none is found
};

class DataFind : public ::testing::TestWithParam<FindCase> {
  protected:
    ScratchDir dir;
    void TearDown() override {
        data_set_program(nullptr);
        unsetenv("MOK_DATA_DIR");
    }
};

TEST_P(DataFind, TakesTheFirstFolderThatHoldsTheGame) {
    const FindCase &c = GetParam();
    std::string root = dir.path;
    char real[PATH_MAX];
    ASSERT_NE(realpath(root.c_str(), real), nullptr);
    root = real;
    std::string env_folder = root + "/env";
    make_folder(env_folder, c.env_holds);
    make_folder(root + "/mok_datos", c.working);
    make_folder(root + "/moved/share/games/mok/mok_datos", c.beside);
    std::string program = root + c.program;
    make_folder(program.substr(0, program.rfind('/')) + "/mok_datos", c.own);
    data_set_program(program.c_str());
    if (c.env)
        setenv("MOK_DATA_DIR", c.env[0] == '@' ? (root + (c.env + 1)).c_str() : c.env, 1);
    else
        unsetenv("MOK_DATA_DIR");

    char report[DATA_REPORT_CAPACITY];
    testing::internal::CaptureStderr();
    int source = data_find(report, sizeof report);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(source, c.source);
    std::string want = c.found[0] == '/' ? root + c.found : c.found;
    if (source != DATA_NOT_FOUND) {
        EXPECT_EQ(std::string(data_folder()), want);
    } else {
        told = report;
    }
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    if (!c.told[0]) {
        EXPECT_EQ(told, "");
    }
}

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
};

INSTANTIATE_TEST_SUITE_P(Folders, DataFind, ::testing::ValuesIn(find_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataPath, NamesEveryFileInTheFolderFound) {
    ScratchDir dir;
    make_folder(dir.path + "/data", ALL_MARKS);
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
    write_file("mok_datos/font.ttf", std::string("font\0bytes", 10));
    write_file("mok_datos/empty.ttf", "");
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
        char why[128] = "";
        size_t size = 99;
        unsigned char *bytes = data_read(c.file, c.limit, &size, why, sizeof why);
        EXPECT_EQ(bytes != nullptr, c.content != nullptr) << c.file;
        EXPECT_STREQ(why, c.why) << c.file;
        if (bytes && c.content) {
            EXPECT_EQ(std::string((const char *)bytes, size), std::string(c.content, size))
                << c.file;
            EXPECT_EQ(size, c.file == std::string("font.ttf") ? 10u : 0u);
        } else {
            EXPECT_EQ(size, 0u) << c.file;
        }
        free(bytes);
    }
}

} // namespace
