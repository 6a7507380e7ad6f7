#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <dirent.h>
#include <vector>

namespace {

// Owns a returned block so a failed assertion leaks nothing.
struct Owned {
    char *s;
    explicit Owned(char *p) : s(p) {}
    ~Owned() { txt_free(s); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

// Null stands for "no string expected".
void expect_string(const char *got, const char *want, const std::string &what) {
    if (!want) {
        EXPECT_EQ(got, nullptr) << what;
    } else {
        ASSERT_NE(got, nullptr) << what;
        EXPECT_STREQ(got, want) << what;
    }
}

// A fresh path in the temporary folder, removed at the end of the test.
struct TempPath {
    char path[64];
    TempPath() {
        strcpy(path, "/tmp/mok_settings_XXXXXX");
        int fd = mkstemp(path);
        if (fd >= 0) close(fd);
    }
    ~TempPath() { unlink(path); }
};

void write_bytes(const char *path, const void *bytes, size_t n) {
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes, 1, n, f), n);
    fclose(f);
}

std::string read_bytes(const char *path) {
    std::string out;
    FILE *f = fopen(path, "rb");
    if (!f) return out;
    int c;
    while ((c = fgetc(f)) != EOF)
        out.push_back((char)c);
    fclose(f);
    return out;
}

// A text of n filler characters followed by the tail.
std::string padded(int n, const char *tail) {
    return std::string(n, 'x') + tail;
}

} // namespace

// ---- bounds and blocks

TEST(SettingsBounds, LengthAndCopyStopAt256Characters) {
    std::string long_text(300, 'a');
    EXPECT_EQ(txt_len(long_text.c_str()), TXT_MAX);
    EXPECT_EQ(txt_len(""), 0);
    EXPECT_EQ(txt_len("abc"), 3);

    Owned copy(txt_dup(long_text.c_str()));
    ASSERT_NE(copy.s, nullptr);
    EXPECT_EQ(strlen(copy.s), (size_t)TXT_MAX);

    Owned empty(txt_dup(""));
    ASSERT_NE(empty.s, nullptr);
    EXPECT_STREQ(empty.s, "");
}

TEST(SettingsBounds, AllocGivesZeroedBlocksAndRefusesNonPositiveSizes) {
    EXPECT_EQ(txt_alloc(0), nullptr);
    EXPECT_EQ(txt_alloc(-1), nullptr);
    EXPECT_EQ(txt_alloc(INT_MIN), nullptr);
    Owned block(txt_alloc(7));
    ASSERT_NE(block.s, nullptr);
    for (int i = 0; i <= 7; i++)
        EXPECT_EQ(block.s[i], 0) << i;
    txt_free(nullptr); // ignored
}

// ---- txt_find

struct FindCase {
    const char *s, *pattern;
    int start, want;
};

TEST(SettingsFind, MatchesWithTheRestartRule) {
    std::string far = padded(254, "safe"); // match would end past the 256th character
    std::string edge = padded(252, "safe");
    const FindCase cases[] = {
        {"&&x", "&", 1, 1},
        {"&&x", "&", 0, 0},
        {"&&x", "&", 2, -1},
        {"xsafe", "safe", 0, 1},
        {"ssafe", "safe", 0, -1}, // the breaking 's' is not retried
        {"mok safe", "safe", 0, 4},
        {"abc", "", 0, -1},
        {"", "a", 0, -1},
        {"abcabc", "abc", 1, 3}, // a match before start is skipped
        {"abcabc", "abc", -5, 0},
        {"abc", "abcd", 0, -1},
        {far.c_str(), "safe", 0, -1},
        {edge.c_str(), "safe", 0, 252},
    };
    for (const FindCase &c : cases)
        EXPECT_EQ(txt_find(c.s, c.pattern, c.start), c.want)
            << c.pattern << " in " << c.s << " from " << c.start;
}

// ---- txt_sub

struct SubCase {
    const char *s;
    int start, count;
    const char *want;
};

TEST(SettingsSub, CutsWithinTheString) {
    std::string long_text = padded(250, "0123456789");
    const SubCase cases[] = {
        {"abc", 1, 5, "bc"},
        {"abc", 0, 2, "ab"},
        {"abc", 3, 1, nullptr},
        {"abc", 1, 0, nullptr},
        {"abc", 1, -1, nullptr},
        {"abc", 5, 1, nullptr},
        {"abc", -1, 2, nullptr}, // would copy from before the string
        {"abc", INT_MIN, 2, nullptr},
        {"abc", 1, INT_MAX, "bc"}, // start + count overflows an int
        {"", 0, 1, nullptr},
        {long_text.c_str(), 250, 100, "012345"}, // the 256-character bound
    };
    for (const SubCase &c : cases) {
        Owned got(txt_sub(c.s, c.start, c.count));
        expect_string(got.s, c.want,
                      std::string(c.s) + " " + std::to_string(c.start) + " " +
                          std::to_string(c.count));
    }
}

// ---- txt_equal

struct EqualCase {
    const char *a, *b;
    int want;
};

TEST(SettingsEqual, ComparesUpTo256Positions) {
    std::string long_a(300, 'q'), long_b(300, 'q');
    long_b[280] = 'z'; // differs only past the bound: never equal, never found
    std::string at_bound(256, 'q');
    const EqualCase cases[] = {
        {nullptr, nullptr, 1},
        {"a", nullptr, 0},
        {nullptr, "a", 0},
        {"a", "a", -1},
        {"", "", -1},
        {"a", "ab", 0},
        {"ab", "a", 0},
        {"Videomode", "videomode", 0},
        {long_a.c_str(), long_b.c_str(), 0},
        {at_bound.c_str(), at_bound.c_str(), 0},
    };
    for (const EqualCase &c : cases)
        EXPECT_EQ(txt_equal(c.a, c.b), c.want)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
}

// ---- txt_next_pair

TEST(SettingsCursor, WalksSegmentsAndReportsPositions) {
    const char *text = "&a=1&&b&=c&k=v=w";
    struct Step {
        const char *key;
        int start, eq, end;
    };
    const Step steps[] = {
        {"", 0, -1, 0},      // the empty segment before the leading '&'
        {"a", 1, 2, 4},      // a=1
        {"", 5, 4, 5},       // the empty segment between "&&"
        {"b", 6, 6, 7},      // no '=': the whole segment is the key
        {nullptr, 8, 8, 10}, // starts with '=': no key
        {"k", 11, 12, 16},   // later '=' belong to the value
    };
    int start = -1, eq = -1, end = -1;
    for (const Step &s : steps) {
        Owned key(txt_next_pair(text, &start, &eq, &end));
        expect_string(key.s, s.key, "segment at " + std::to_string(s.start));
        EXPECT_EQ(start, s.start);
        EXPECT_EQ(eq, s.eq);
        EXPECT_EQ(end, s.end);
    }
    Owned last(txt_next_pair(text, &start, &eq, &end));
    EXPECT_EQ(last.s, nullptr);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(eq, -1);
    EXPECT_EQ(end, -1);
}

TEST(SettingsCursor, NullArgumentsChangeNothingAndWildCursorsEndTheWalk) {
    int start = 3, eq = 4, end = 5;
    EXPECT_EQ(txt_next_pair(nullptr, &start, &eq, &end), nullptr);
    EXPECT_EQ(txt_next_pair("a=1", nullptr, &eq, &end), nullptr);
    EXPECT_EQ(txt_next_pair("a=1", &start, nullptr, &end), nullptr);
    EXPECT_EQ(txt_next_pair("a=1", &start, &eq, nullptr), nullptr);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(eq, 4);
    EXPECT_EQ(end, 5);

    const int wild_ends[] = {INT_MAX, 1000, 255};
    for (int wild : wild_ends) {
        start = eq = 0;
        end = wild;
        EXPECT_EQ(txt_next_pair("a=1&b=2", &start, &eq, &end), nullptr) << wild;
        EXPECT_EQ(end, -1) << wild;
    }
    // A cursor far before the text yields no key and reads nothing outside it,
    // down to the int's lowest values, whose distances to the text overflow
    // an int; the walk then goes on from the segment's end.
    const int wild_starts[] = {-50, -2, INT_MIN + 2, INT_MIN + 1, INT_MIN};
    const char *texts[] = {"a=1&b=2", "ab&b=2", "a=1", "abc"};
    for (int wild : wild_starts)
        for (const char *text : texts) {
            start = eq = 0;
            end = wild;
            Owned key(txt_next_pair(text, &start, &eq, &end));
            EXPECT_EQ(key.s, nullptr) << wild << " " << text;
            EXPECT_EQ(end, txt_find(text, "&", 0) >= 0 ? txt_find(text, "&", 0) : txt_len(text))
                << wild << " " << text;
            Owned next(txt_next_pair(text, &start, &eq, &end));
            if (end != -1) {
                EXPECT_STREQ(next.s, "b") << wild << " " << text;
            }
        }
}

// ---- txt_get

struct GetCase {
    const char *text, *name, *want;
};

TEST(SettingsGet, FindsTheFirstValueOfAKey) {
    std::string beyond = padded(260, "&videomode=2&");
    std::string straddling = padded(240, "&videomode=123456789012345&");
    const GetCase cases[] = {
        {"&videomode=2&videoresolution=3&", "videomode", "2"},
        {"&videomode=2&videoresolution=3&", "videoresolution", "3"},
        {"&videomode=2&videoresolution=3&", "video", nullptr},
        {"videomode=2", "videomode", "2"},
        {"videomode=&videoresolution=3&", "videomode", nullptr},
        {"videomode&videoresolution=3&", "videomode", nullptr},
        {"videomode&videoresolution=3&", "videoresolution", "3"},
        {"a=b=c", "a", "b=c"},
        {"videomode=1&videomode=2", "videomode", "1"},
        {"videomode =2", "videomode", nullptr},
        {"videomode =2", "videomode ", "2"},
        {"=2&x=1", "", nullptr},
        {"&&videomode=2", "videomode", "2"},
        {"", "videomode", nullptr},
        {"&videomode=2&", nullptr, nullptr},
        {beyond.c_str(), "videomode", nullptr},
        {straddling.c_str(), "videomode", "12345"}, // value cut at the bound
    };
    for (const GetCase &c : cases) {
        Owned got(txt_get(c.text, c.name));
        expect_string(got.s, c.want, std::string(c.text) + " / " + (c.name ? c.name : "(null)"));
    }
}

// ---- txt_to_int

struct IntCase {
    const char *s;
    int want;
};

TEST(SettingsToInt, ReadsSignDigitsAndTerminators) {
    std::string long_number = std::string(255, '0') + "12"; // the '2' lies past the bound
    const IntCase cases[] = {
        {"2", 2},
        {"  42x", 42},
        {"-7", -7},
        {"--7", 7},
        {"12-", -12},
        {"12-5", -12},
        {"3.9", 3},
        {"- 5", -5},
        {"\t\r\n9 8", 9},
        {"+5", 0},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MIN}, // wraps like a 32-bit int
        {"4294967306", 10},      // 2^32 + 10
        {"42949672960", 0},      // 10 * 2^32
        {"-2147483648", INT_MIN},
        {long_number.c_str(), 1},
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(txt_to_int(c.s), c.want) << c.s;
    EXPECT_EQ(txt_to_int(nullptr), 0);
}

// ---- files

TEST(SettingsFile, WrittenSettingsReadBackExactly) {
    TempPath file;
    const char *text = "&videomode=2&videoresolution=5&";
    EXPECT_EQ(txt_write_file(file.path, text), (int)strlen(text));
    // no line break, no terminator, nothing else
    EXPECT_EQ(read_bytes(file.path), std::string(text));

    Owned loaded(txt_load_file(file.path));
    ASSERT_NE(loaded.s, nullptr);
    EXPECT_STREQ(loaded.s, text);
    Owned mode(txt_get(loaded.s, "videomode"));
    Owned resolution(txt_get(loaded.s, "videoresolution"));
    EXPECT_EQ(txt_to_int(mode.s), 2);
    EXPECT_EQ(txt_to_int(resolution.s), 5);

    // A shorter text truncates the file rather than leaving old bytes behind.
    EXPECT_EQ(txt_write_file(file.path, "&videomode=1&"), 13);
    EXPECT_EQ(read_bytes(file.path), std::string("&videomode=1&"));
}

TEST(SettingsFile, WritingIsBoundedAndFailuresGiveZero) {
    TempPath file;
    std::string long_text(400, 'w');
    EXPECT_EQ(txt_write_file(file.path, long_text.c_str()), TXT_MAX);
    EXPECT_EQ(read_bytes(file.path), std::string(TXT_MAX, 'w'));

    // No text leaves the old file as it was.
    EXPECT_EQ(txt_write_file(file.path, nullptr), 0);
    EXPECT_EQ(read_bytes(file.path), std::string(TXT_MAX, 'w'));

    EXPECT_EQ(txt_write_file("/nonexistent-folder/mok.ini", "&a=1&"), 0);
    // A device is never replaced, nor written.
    EXPECT_EQ(txt_write_file("/dev/full", "&videomode=2&"), 0);
    struct stat info;
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A folder of its own for each test, removed with everything in it.
struct TempFolder {
    char path[64];
    TempFolder() {
        strcpy(path, "/tmp/mok_settings_XXXXXX");
        if (!mkdtemp(path)) path[0] = 0;
    }
    ~TempFolder() {
        std::string command = std::string("rm -rf '") + path + "'";
        if (system(command.c_str()) != 0) perror("rm");
    }
    std::string file(const char *name) const { return std::string(path) + "/" + name; }
};

TEST(SettingsFile, AWriteKilledAtAnyMomentLeavesTheOldTextOrTheNew) {
    TempFolder folder;
    std::string path = folder.file("mok.ini");
    const std::string texts[2] = {"&videomode=1&videoresolution=1&",
                                  "&videomode=2&videoresolution=5&" + std::string(200, 'x')};
    ASSERT_GT(txt_write_file(path.c_str(), texts[0].c_str()), 0);
    for (int round = 0; round < 20; round++) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int k = 0;; k++)
                txt_write_file(path.c_str(), texts[k % 2 == 0].c_str());
        }
        usleep(2000 + 1500 * round); // different moments of the write
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = read_bytes(path.c_str());
        EXPECT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": " << now;
    }
}

// The names in a folder, sorted, one a line.
std::string listing(const char *folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder);
    for (struct dirent *entry; dir && (entry = readdir(dir));)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &name : names)
        out += name + "\n";
    return out;
}

// Writes killed part way (here by the file-size signal at their first byte)
// leave the old text and one file of a known name beside it, however many
// there were; the next write takes that file over, or a start removes it.
TEST(SettingsFile, WritesCutShortLeaveOneKnownFileForTheNextWriteOrStart) {
    for (bool next_write : {true, false}) {
        TempFolder folder;
        std::string path = folder.file("mok.ini");
        ASSERT_EQ(txt_write_file(path.c_str(), "&videomode=1&"), 13);
        for (int cut = 0; cut < 3; cut++) {
            pid_t pid = fork();
            if (pid == 0) {
                signal(SIGXFSZ, SIG_DFL);
                struct rlimit none = {0, 0};
                setrlimit(RLIMIT_CORE, &none);
                setrlimit(RLIMIT_FSIZE, &none);
                txt_write_file(path.c_str(), "&videomode=2&");
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }
        EXPECT_EQ(read_bytes(path.c_str()), "&videomode=1&");
        EXPECT_EQ(listing(folder.path), "mok.ini\nmok.ini.new\n");
        if (next_write)
            EXPECT_EQ(txt_write_file(path.c_str(), "&videomode=2&"), 13);
        else
            txt_remove_leftover(path.c_str());
        EXPECT_EQ(listing(folder.path), "mok.ini\n") << (next_write ? "write" : "start");
        EXPECT_EQ(read_bytes(path.c_str()), next_write ? "&videomode=2&" : "&videomode=1&");
    }
}

// What lies at the temporary file's name and is not a plain file is neither
// written through nor removed: the write fails and the old file stays.
TEST(SettingsFile, OnlyAPlainFileIsTakenAsTheTemporaryFile) {
    TempFolder folder;
    std::string path = folder.file("mok.ini"), temp = folder.file("mok.ini.new");
    std::string elsewhere = folder.file("elsewhere");
    write_bytes(elsewhere.c_str(), "kept", 4);
    const struct {
        const char *name;
        int (*make)(const std::string &temp, const std::string &elsewhere);
    } cases[] = {
        {"link",
         [](const std::string &t, const std::string &e) { return symlink(e.c_str(), t.c_str()); }},
        {"fifo", [](const std::string &t, const std::string &) { return mkfifo(t.c_str(), 0644); }},
        {"folder",
         [](const std::string &t, const std::string &) { return mkdir(t.c_str(), 0755); }},
    };
    for (const auto &c : cases) {
        write_bytes(path.c_str(), "&videomode=1&", 13);
        ASSERT_EQ(c.make(temp, elsewhere), 0) << c.name;
        EXPECT_EQ(txt_write_file(path.c_str(), "&videomode=2&"), 0) << c.name;
        txt_remove_leftover(path.c_str());
        EXPECT_EQ(read_bytes(path.c_str()), "&videomode=1&") << c.name;
        EXPECT_EQ(read_bytes(elsewhere.c_str()), "kept") << c.name;
        struct stat info;
        EXPECT_EQ(lstat(temp.c_str(), &info), 0) << c.name;
        ASSERT_EQ(system(("rm -rf '" + temp + "'").c_str()), 0);
    }
}

TEST(SettingsFile, ReplacesTheTargetOfALinkAndKeepsThePermissions) {
    TempFolder folder;
    std::string real = folder.file("real.ini"), link = folder.file("mok.ini");
    write_bytes(real.c_str(), "old", 3);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    EXPECT_EQ(txt_write_file(link.c_str(), "&videomode=2&"), 13);
    EXPECT_EQ(read_bytes(real.c_str()), "&videomode=2&");
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A dangling link is left alone.
    std::string dangling = folder.file("dangling.ini");
    ASSERT_EQ(symlink("nowhere/x.ini", dangling.c_str()), 0);
    EXPECT_EQ(txt_write_file(dangling.c_str(), "&a=1&"), 0);
    ASSERT_EQ(lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(SettingsFile, OddFilesReadAsStatedWithoutOverrunning) {
    TempPath empty, binary, long_file, numbers;
    write_bytes(empty.path, "", 0);
    const unsigned char bytes[] = {0xFF, 0x00, 'v', '=', '1', 0x00, 0x80, '&'};
    write_bytes(binary.path, bytes, sizeof bytes);
    std::string long_text = padded(300, "&videomode=2&");
    write_bytes(long_file.path, long_text.data(), long_text.size());
    const char *big = "&videomode=99999999999&videoresolution=-3&";
    write_bytes(numbers.path, big, strlen(big));

    Owned e(txt_read_file(empty.path));
    ASSERT_NE(e.s, nullptr);
    EXPECT_STREQ(e.s, "");
    Owned e_key(txt_get(e.s, "videomode"));
    EXPECT_EQ(e_key.s, nullptr);

    // Binary content reads whole; the text routines stop at its first zero byte.
    Owned b(txt_read_file(binary.path));
    ASSERT_NE(b.s, nullptr);
    EXPECT_EQ(memcmp(b.s, bytes, sizeof bytes), 0);
    EXPECT_EQ(b.s[sizeof bytes], 0);
    Owned b_key(txt_get(b.s, "v"));
    EXPECT_EQ(b_key.s, nullptr);

    // Only the characters a reader looks at are read.
    Owned l(txt_read_file(long_file.path));
    ASSERT_NE(l.s, nullptr);
    EXPECT_EQ(strlen(l.s), (size_t)TXT_MAX);
    EXPECT_EQ(std::string(l.s), long_text.substr(0, TXT_MAX));
    Owned l_key(txt_get(l.s, "videomode"));
    EXPECT_EQ(l_key.s, nullptr);

    Owned n(txt_read_file(numbers.path));
    ASSERT_NE(n.s, nullptr);
    Owned mode(txt_get(n.s, "videomode"));
    Owned resolution(txt_get(n.s, "videoresolution"));
    EXPECT_EQ(txt_to_int(mode.s), (int)(99999999999ull & 0xFFFFFFFFull));
    EXPECT_EQ(txt_to_int(resolution.s), -3);
}

TEST(SettingsFile, UnreadableFilesGiveNull) {
    EXPECT_EQ(txt_read_file("/nonexistent-folder/mok.ini"), nullptr);
    EXPECT_EQ(txt_load_file("/nonexistent-folder/mok.ini"), nullptr);
    // Anything but a regular file reads as missing, without blocking.
    TempFolder folder;
    std::string fifo = folder.file("fifo.ini"), link = folder.file("zero.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
    const char *odd[] = {"/tmp", fifo.c_str(), link.c_str(), "/dev/null"};
    for (const char *path : odd) {
        errno = 0;
        EXPECT_EQ(txt_read_file(path), nullptr) << path;
        EXPECT_EQ(errno, EINVAL) << path;
    }

    // A sparse file too large for an int is refused without a huge block.
    TempPath huge;
    FILE *f = fopen(huge.path, "wb");
    ASSERT_NE(f, nullptr);
    bool sized = ftruncate(fileno(f), 3LL << 30) == 0;
    fclose(f);
    if (sized) {
        EXPECT_EQ(txt_read_file(huge.path), nullptr);
    }
    // Below that size a sparse file reads its first characters only.
    f = fopen(huge.path, "wb");
    ASSERT_NE(f, nullptr);
    fputs("&videomode=2&", f);
    sized = ftruncate(fileno(f), (2LL << 30) - 16) == 0;
    fclose(f);
    if (sized) {
        Owned head(txt_read_file(huge.path));
        ASSERT_NE(head.s, nullptr);
        EXPECT_EQ(memcmp(head.s, "&videomode=2&", 13), 0);
        EXPECT_EQ(head.s[TXT_MAX], 0);
    }
}
