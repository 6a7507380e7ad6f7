// The game's settings: the resolution and label tables, where the file lives,
// reading it with its defaults, writing it and reading it back, and writes
// that fail while the old file survives.
#include "engine/core/diagnostics.h"
#include "engine/core/engine.h"
#include "game/game_state.h"
#include "game/settings.h"
#include "settings/settings_text.h"
#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// What a shell command prints.
std::string shell_lines(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen";
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

TEST(SettingsTables, ResolutionTableWithItsFallback) {
    const struct {
        int value, inside, width, height;
    } cases[] = {
        {1, 1, 640, 480},   {2, 1, 800, 600},       {3, 1, 1024, 768},      {4, 1, 1280, 800},
        {5, 1, 1280, 1024}, {0, 0, 640, 480},       {6, 0, 640, 480},       {-1, 0, 640, 480},
        {9, 0, 640, 480},   {INT_MAX, 0, 640, 480}, {INT_MIN, 0, 640, 480},
    };
    for (const auto &c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(settings_resolution_size(c.value, &width, &height), c.inside) << c.value;
        EXPECT_EQ(width, c.width) << c.value;
        EXPECT_EQ(height, c.height) << c.value;
    }
}

TEST(SettingsTables, LabelsFollowTheValuesAndKeepTheirTextOutsideTheTable) {
    const struct {
        int mode, resolution;
        const char *mode_text, *resolution_text;
    } cases[] = {
        {1, 1, "Windowed", "640 x 480"},    {2, 2, "Fullscreen", "800 x 600"},
        {0, 3, "Fullscreen", "1024 x 768"}, {3, 4, "Fullscreen", "1280 x 800"},
        {1, 5, "Windowed", "1280 x 1024"},  {-1, 9, "Windowed", "1280 x 1024"},
    };
    // Each row starts from the labels the previous one left.
    mode_label = "Windowed";
    resolution_label = "640 x 480";
    for (const auto &c : cases) {
        video_mode = c.mode;
        video_resolution = c.resolution;
        settings_update_labels();
        EXPECT_STREQ(mode_label, c.mode_text) << c.mode;
        EXPECT_STREQ(resolution_label, c.resolution_text) << c.resolution;
    }
}

// ---- reading at start

struct LoadCase {
    const char *name;
    int write; // 0: no file
    std::string content;
    int read;             // the file counted as read
    int mode, resolution; // values after reading
    int width, height, fullscreen;
    const char *mode_text, *resolution_text;
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {
  protected:
    ScratchDir dir;
};

TEST_P(SettingsLoad, GivesTheWindowAndLabels) {
    const LoadCase &c = GetParam();
    settings_locate(1);
    if (c.write) write_file(settings_path(), c.content);
    safe_mode = 0;
    video_mode = video_resolution = 7; // whatever a previous start left
    mode_label = resolution_label = "stale";
    txt_free(settings_text);
    settings_text = 0;
    int width = 0, height = 0, flags = -1;
    EXPECT_EQ(settings_load(&width, &height, &flags), c.read);
    EXPECT_EQ(video_mode, c.mode);
    EXPECT_EQ(video_resolution, c.resolution);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(flags, c.fullscreen ? ENG_FULLSCREEN : 0);
    EXPECT_STREQ(mode_label, c.mode_text);
    EXPECT_STREQ(resolution_label, c.resolution_text);
    EXPECT_EQ(settings_text != nullptr, c.read != 0);
}

std::string long_text() {
    std::string text = "&videomode=2&videoresolution=3&";
    while (text.size() < 10240)
        text += "lorem ipsum dolor sit amet, ";
    return text;
}

std::string binary_text() {
    std::string text;
    for (int k = 0; k < 4096; k++)
        text += (char)((k * 37 + 11) & 0xFF);
    return text;
}

const LoadCase load_cases[] = {
    {"missing", 0, "", 0, 1, 1, 640, 480, 0, "Windowed", "640 x 480"},
    {"empty", 1, "", 1, 0, 0, 640, 480, 0, "Windowed", "640 x 480"},
    {"fullscreen_1024", 1, "&videomode=2&videoresolution=3&", 1, 2, 3, 1024, 768, 1, "Fullscreen",
     "1024 x 768"},
    {"windowed_800", 1, "videomode=1&videoresolution=2", 1, 1, 2, 800, 600, 0, "Windowed",
     "800 x 600"},
    {"largest", 1, "&videomode=1&videoresolution=5&", 1, 1, 5, 1280, 1024, 0, "Windowed",
     "1280 x 1024"},
    {"resolution_only", 1, "&videoresolution=9&", 1, 0, 9, 640, 480, 0, "Windowed", "640 x 480"},
    {"negative", 1, "&videomode=-2&videoresolution=-3&", 1, -2, -3, 640, 480, 0, "Windowed",
     "640 x 480"},
    // Digits past 32 bits wrap; whatever they give, no table entry means 640 by 480.
    {"huge", 1, "&videomode=2&videoresolution=99999999999999&", 1, 2, 276447231, 640, 480, 1,
     "Fullscreen", "640 x 480"},
    {"damaged", 1, "&videomode=&videoresolution=3x&&==&", 1, 0, 3, 1024, 768, 0, "Windowed",
     "1024 x 768"},
    {"long", 1, long_text(), 1, 2, 3, 1024, 768, 1, "Fullscreen", "1024 x 768"},
    {"binary", 1, binary_text(), 1, 0, 0, 640, 480, 0, "Windowed", "640 x 480"},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad, ::testing::ValuesIn(load_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsSafeMode, IgnoresTheSettingsFile) {
    ScratchDir dir;
    settings_locate(1);
    write_file(settings_path(), "&videomode=2&videoresolution=5&");
    safe_mode = 1;
    txt_free(settings_text);
    settings_text = 0;
    int width = 0, height = 0, flags = -1;
    EXPECT_EQ(settings_load(&width, &height, &flags), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(video_mode, 1);
    EXPECT_EQ(video_resolution, 1);
    EXPECT_EQ(settings_text, nullptr);
    safe_mode = 0;
}

// Files that are not regular files read as missing, at once, and the log
// says why.
TEST(SettingsOddFiles, ReadAsMissingWithoutBlockingAndTheLogSaysWhy) {
    ScratchDir dir;
    settings_locate(1);
    static std::string logged;
    LogSink sink = {[](void *, const char *text) { logged += text; }, nullptr, nullptr};
    const struct {
        const char *name, *why;
    } cases[] = {
        {"fifo", "is a FIFO"},
        {"folder", "is a folder"},
        {"device", "is a device"},
        {"dangling", "is a dangling link"},
        {"missing", "No such file or directory"},
    };
    for (const auto &c : cases) {
        std::string kind = c.name;
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo("mok.ini", 0644), 0);
        }
        if (kind == "folder") {
            ASSERT_EQ(mkdir("mok.ini", 0755), 0);
        }
        if (kind == "device") {
            ASSERT_EQ(symlink("/dev/zero", "mok.ini"), 0);
        }
        if (kind == "dangling") {
            ASSERT_EQ(symlink("nowhere/mok.ini", "mok.ini"), 0);
        }
        logged.clear();
        log_set_sink(&sink);
        safe_mode = 0;
        int width = 0, height = 0, flags = -1;
        EXPECT_EQ(settings_load(&width, &height, &flags), 0) << kind;
        log_set_sink(nullptr);
        EXPECT_EQ(video_mode, 1) << kind;
        EXPECT_EQ(width, 640) << kind;
        EXPECT_NE(logged.find(c.why), std::string::npos) << kind << ": " << logged;
        if (system("rm -rf mok.ini") != 0) perror("rm");
    }
}

// ---- the key table, with extra keys as the game adds them

int test_mute, test_volume;
const SettingsKey keys_with_extras[] = {
    {SETTINGS_VIDEO, "videomode", &video_mode, 1, INT_MIN, INT_MAX},
    {SETTINGS_VIDEO, "videoresolution", &video_resolution, 1, INT_MIN, INT_MAX},
    {SETTINGS_EXTRA, "mute", &test_mute, 0, 0, 1},
    {SETTINGS_EXTRA, "volume", &test_volume, 96, 0, 128},
};
const int extras_count = 4;

struct TextCase {
    const char *text; // null: no file
    int mode, resolution, mute, volume;
};

TEST(SettingsKeys, ExtraKeysReadAsTheirStartValueWhenMissingOrOutOfRange) {
    const TextCase cases[] = {
        {nullptr, 1, 1, 0, 96},
        {"", 0, 0, 0, 96}, // a file without keys: the video keys read 0
        {"&videomode=2&videoresolution=3&", 2, 3, 0, 96},
        {"&videomode=2&videoresolution=3&mute=1&volume=40&", 2, 3, 1, 40},
        {"&volume=0&mute=0&", 0, 0, 0, 0},
        {"&mute=2&volume=129&", 0, 0, 0, 96},
        {"&mute=-1&volume=-5&", 0, 0, 0, 96},
        {"&mute=&volume=x&", 0, 0, 0, 96},
        {"&mute= 1&volume=-&", 0, 0, 0, 96}, // numbers only, as written
        {"&mute=1x&volume=-0&", 0, 0, 1, 0},
        {"&mute=1&mute=0&volume=128&", 0, 0, 1, 128},
    };
    for (const TextCase &c : cases) {
        settings_apply(keys_with_extras, extras_count, c.text);
        const char *what = c.text ? c.text : "(no file)";
        EXPECT_EQ(video_mode, c.mode) << what;
        EXPECT_EQ(video_resolution, c.resolution) << what;
        EXPECT_EQ(test_mute, c.mute) << what;
        EXPECT_EQ(test_volume, c.volume) << what;
    }
}

TEST(SettingsKeys, WrittenTextsReadBackTheSameValues) {
    const struct {
        int mode, resolution, mute, volume;
        const char *text; // null: not checked, only read back
    } cases[] = {
        {1, 1, 0, 96, "&videomode=1&videoresolution=1&"}, // extras at their start stay out
        {2, 3, 1, 40, "&videomode=2&videoresolution=3&mute=1&volume=40&"},
        {2, 5, 0, 0, "&videomode=2&videoresolution=5&volume=0&"},
        {-3, 9, 1, 96, "&videomode=-3&videoresolution=9&mute=1&"},
        {INT_MIN, INT_MIN, 1, 128, nullptr}, // the longest text fits what a reader sees
        {INT_MAX, 0, 0, 1, nullptr},
    };
    for (const auto &c : cases) {
        video_mode = c.mode;
        video_resolution = c.resolution;
        test_mute = c.mute;
        test_volume = c.volume;
        char text[1025];
        int n = settings_format(keys_with_extras, extras_count, text, sizeof text);
        ASSERT_GT(n, 0) << c.mode;
        EXPECT_EQ(n, (int)strlen(text));
        EXPECT_LE(n, TXT_MAX);
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        }
        settings_apply(keys_with_extras, extras_count, text);
        EXPECT_EQ(video_mode, c.mode) << text;
        EXPECT_EQ(video_resolution, c.resolution) << text;
        EXPECT_EQ(test_mute, c.mute) << text;
        EXPECT_EQ(test_volume, c.volume) << text;
    }
    // A text that would not fit the buffer or the reader's bound is refused.
    char small[20];
    EXPECT_EQ(settings_format(keys_with_extras, 2, small, sizeof small), 0);
    static int long_value = 5;
    static std::string long_name(253, 'k'); // &name=5& is one too many
    const SettingsKey too_long[] = {{SETTINGS_VIDEO, long_name.c_str(), &long_value, 1, 0, 9}};
    char text[1025];
    EXPECT_EQ(settings_format(too_long, 1, text, sizeof text), 0);
}

// ---- where the file lives

struct Env {
    const char *name;
    std::string old;
    bool was_set;
    Env(const char *n, const char *value) : name(n) {
        const char *v = getenv(n);
        was_set = v != nullptr;
        if (v) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Env() {
        if (was_set)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }
};

TEST(SettingsLocation, WorkingFolderOrTheUsersConfigurationFolder) {
    const struct passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    std::string passwd_home = user->pw_dir;
    std::string too_long = "/" + std::string(5000, 'a');
    const struct {
        int data_here;
        const char *xdg, *home;
        std::string path;
        const char *problem; // why there is no file, when there is none
    } cases[] = {
        {1, "/x/config", "/h", "mok.ini", nullptr},
        {0, "/x/config", "/h", "/x/config/mok/mok.ini", nullptr},
        {0, nullptr, "/h", "/h/.config/mok/mok.ini", nullptr},
        {0, "", "/h", "/h/.config/mok/mok.ini", nullptr},
        // ignored, as the rule says
        {0, "relative/config", "/h", "/h/.config/mok/mok.ini", nullptr},
        {0, nullptr, nullptr, passwd_home + "/.config/mok/mok.ini", nullptr},
        {0, nullptr, "", passwd_home + "/.config/mok/mok.ini", nullptr},
        {0, nullptr, "relative", passwd_home + "/.config/mok/mok.ini", nullptr},
        // No room for the path: no file, and why.
        {0, too_long.c_str(), "/h", "", "XDG_CONFIG_HOME is too long a path"},
        {0, nullptr, too_long.c_str(), "", "the home folder is too long a path"},
        {1, too_long.c_str(), too_long.c_str(), "mok.ini", nullptr},
    };
    for (const auto &c : cases) {
        Env xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        settings_locate(c.data_here);
        std::string where = std::string(c.xdg ? c.xdg : "(unset)").substr(0, 20) + " " +
                            std::string(c.home ? c.home : "(unset)").substr(0, 20);
        EXPECT_EQ(std::string(settings_path()), c.path) << where;
        const char *problem = settings_place_problem();
        EXPECT_EQ(std::string(problem ? problem : "(none)"), c.problem ? c.problem : "(none)")
            << where;
    }
    settings_locate(1);
}

// ---- writing

// A scratch home with its own configuration folder, as an installed game
// started from an empty folder sees it.
struct UserFolders {
    ScratchDir dir;
    std::string config = dir.path + "/config";
    Env xdg{"XDG_CONFIG_HOME", config.c_str()};
    Env home{"HOME", (dir.path + "/home").c_str()};
    UserFolders() { settings_locate(0); }
    ~UserFolders() { settings_locate(1); }
};

TEST(SettingsSave, MakesThePrivateFolderAndWritesNothingElsewhere) {
    UserFolders user;
    ASSERT_EQ(mkdir("work", 0755), 0);
    ASSERT_EQ(chdir("work"), 0);
    video_mode = 2;
    video_resolution = 4;
    EXPECT_EQ(settings_save(nullptr), 1);
    EXPECT_EQ(settings_save_error(), nullptr);
    EXPECT_EQ(read_file((user.config + "/mok/mok.ini").c_str()), "&videomode=2&videoresolution=4&");
    EXPECT_STREQ(settings_text, "&videomode=2&videoresolution=4&");
    struct stat info;
    ASSERT_EQ(stat((user.config + "/mok").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file("mok.ini"), "<missing>");
    EXPECT_EQ(shell_lines("ls -A " + user.dir.path + "/work"), "");
    EXPECT_EQ(shell_lines("ls -A " + user.config + "/mok"), "mok.ini\n");

    // The next start reads what was saved.
    video_mode = video_resolution = 0;
    safe_mode = 0;
    int width = 0, height = 0, flags = -1;
    EXPECT_EQ(settings_load(&width, &height, &flags), 1);
    EXPECT_EQ(video_mode, 2);
    EXPECT_EQ(video_resolution, 4);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
}

// A safe-mode start plays with values of its own and reads no file; a change
// on its graphics page writes that key alone and keeps the rest of the file
// as it is on disk, also when the disk's file changed meanwhile.
TEST(SettingsSave, ASafeModeStartRewritesOnlyTheKeyThePlayerChanged) {
    ScratchDir dir;
    settings_locate(1);
    settings_use_keys(keys_with_extras, extras_count);
    write_file("mok.ini", "&videomode=2&videoresolution=3&mute=1&volume=40&");
    safe_mode = 1;
    int width = 0, height = 0, flags = -1;
    settings_load(&width, &height, &flags);
    EXPECT_EQ(video_mode, 1); // what the game uses in safe mode, not the file's
    EXPECT_EQ(test_mute, 0);
    video_mode = 2; // the graphics page steps the window mode
    EXPECT_EQ(settings_save(&video_mode), 1);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=3&mute=1&volume=40&");
    write_file("mok.ini", "&videomode=2&videoresolution=5&mute=1&");
    video_resolution = 2;
    EXPECT_EQ(settings_save(&video_resolution), 1);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=2&mute=1&");
    // A Left or Right on the main page changes nothing: the file stays.
    EXPECT_EQ(settings_save(nullptr), 1);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=2&mute=1&");
    // Without a file, the other keys take their start values.
    unlink("mok.ini");
    video_mode = 2;
    EXPECT_EQ(settings_save(&video_mode), 1);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=1&");
    EXPECT_EQ(video_resolution, 2); // the game's own values are left as they are
    safe_mode = 0;
    settings_use_keys(nullptr, 0);
}

// A save cut short (a kill, a crash) leaves its temporary file beside the
// settings file; the next start, safe or not, removes it and reads the file.
TEST(SettingsSave, AStartRemovesWhatASaveCutShortLeft) {
    for (int safe : {0, 1}) {
        ScratchDir dir;
        settings_locate(1);
        write_file("mok.ini", "&videomode=1&videoresolution=2&");
        write_file("mok.ini.new", "&videomode=2&vid");
        safe_mode = safe;
        int width = 0, height = 0, flags = -1;
        EXPECT_EQ(settings_load(&width, &height, &flags), !safe);
        EXPECT_EQ(shell_lines("ls -A"), "mok.ini\n") << "safe " << safe;
        EXPECT_EQ(read_file("mok.ini"), "&videomode=1&videoresolution=2&");
    }
    safe_mode = 0;
}

// The ways a save can fail; each one keeps the old file as it was and says why.
enum FailKind {
    FOLDER_IN_PLACE,
    CONFIG_IS_A_FILE,
    READ_ONLY_FOLDER,
    NO_ROOM,
    ROOM_FOR_TEN,
    CONFIG_TOO_LONG
};

struct FailCase {
    const char *name;
    FailKind kind;
    const char *why;
};

class SettingsSaveFailure : public ::testing::TestWithParam<FailCase> {};

// Runs the save in a child process, whose limits and user the case may
// change; the child's result and reason come back through a pipe.
std::string save_in_child(FailKind kind) {
    int channel[2];
    if (pipe(channel) != 0) return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        if (kind == READ_ONLY_FOLDER && getuid() == 0) {
            // Root writes anywhere: the save runs as an ordinary user.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        }
        if (kind == NO_ROOM || kind == ROOM_FOR_TEN) {
            // The file-size limit stands for a full disk; its signal is
            // ignored, as the game ignores it, so the write fails instead.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {(rlim_t)(kind == NO_ROOM ? 0 : 10),
                                   (rlim_t)(kind == NO_ROOM ? 0 : 10)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
        }
        video_mode = 2;
        video_resolution = 5;
        int saved = settings_save(nullptr);
        const char *why = settings_save_error();
        std::string report = std::to_string(saved) + ":" + (why ? why : "");
        if (write(channel[1], report.data(), report.size()) < 0) _exit(5);
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, (size_t)n);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (child status " + std::to_string(status) + ")";
    return report;
}

TEST_P(SettingsSaveFailure, KeepsTheOldFileAndSaysWhy) {
    const FailCase &c = GetParam();
    UserFolders user;
    const char *old_text = "&videomode=1&videoresolution=3&";
    std::string folder = user.config + "/mok";
    std::string file = folder + "/mok.ini";
    if (c.kind == CONFIG_IS_A_FILE) {
        write_file(user.config.c_str(), old_text);
        file = user.config;
    } else {
        ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
        if (c.kind == FOLDER_IN_PLACE) {
            ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
        } else
            write_file(file.c_str(), old_text);
    }
    if (c.kind == READ_ONLY_FOLDER) {
        chmod(user.dir.path.c_str(), 0755);
        chmod(user.config.c_str(), 0755);
        chmod(folder.c_str(), 0555);
    }
    Env home("HOME", c.kind == CONFIG_TOO_LONG ? "" : getenv("HOME"));
    if (c.kind == CONFIG_TOO_LONG) {
        // A configuration folder too long for any path, and no usable home.
        std::string too_long = "/" + std::string(5000, 'h');
        Env xdg("XDG_CONFIG_HOME", too_long.c_str());
        settings_locate(0);
    }
    std::string report = save_in_child(c.kind);
    EXPECT_EQ(report.rfind("0:", 0), 0u) << report;
    EXPECT_NE(report.find(c.why), std::string::npos) << report;
    chmod(folder.c_str(), 0755);
    if (c.kind == FOLDER_IN_PLACE) {
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
    } else {
        EXPECT_EQ(read_file(file.c_str()), old_text);
    }
    // No temporary file is left behind.
    EXPECT_EQ(shell_lines("ls -A " + folder + " 2>/dev/null | grep -v '^mok.ini$'"), "");
}

const FailCase fail_cases[] = {
    {"folder_in_place", FOLDER_IN_PLACE, "the settings file is a folder"},
    {"config_is_a_file", CONFIG_IS_A_FILE, "Not a directory"},
    {"read_only_folder", READ_ONLY_FOLDER, "Permission denied"},
    {"full_at_once", NO_ROOM, "File too large"},
    {"full_after_ten_bytes", ROOM_FOR_TEN, "File too large"},
    {"no_place_for_the_file", CONFIG_TOO_LONG, "XDG_CONFIG_HOME is too long a path"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSaveFailure, ::testing::ValuesIn(fail_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
