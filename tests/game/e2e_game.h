// The real game, end to end: the mok program started from a scratch folder
// with the asset set the build made, on the test's X display, driven with
// real key events (xdotool) and judged from screenshots of its window. Every
// end-to-end test program shares this harness.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctype.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

const int START_TIMEOUT_MS = 60000; // window up, and first play frame
const int EXIT_TIMEOUT_MS = 10000;

// The settings of a player who has put the how-to-play card away once: closing
// the menu then goes straight into play, as the tests that steer expect.
const char *const SETTINGS_CARD_SEEN = "&videomode=1&videoresolution=1&howtoplayseen=1&";

inline std::string build_dir(void) {
    const char *dir = getenv("MOK_BUILD_DIR");
    return dir ? dir : ".";
}

inline std::string shell(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

inline void write_text(const std::string &path, const std::string &content) {
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

inline std::string read_text(const std::string &path) {
    std::string content;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    int c;
    while ((c = fgetc(file)) != EOF)
        content += (char)c;
    fclose(file);
    return content;
}

// The file's text once it is the one wanted, or as it is after 10 s: a game
// slowed by a busy machine writes it a few frames later.
inline std::string text_within(const std::string &path, const std::string &want) {
    for (int waited = 0; waited < 10000 && read_text(path) != want; waited += 100)
        usleep(100000);
    return read_text(path);
}

struct Shot {
    int w = 0, h = 0;
    std::vector<Uint8> rgb;
    const Uint8 *at(int x, int y) const { return &rgb[3 * (y * w + x)]; }
};

// Writes the shot as a PPM picture; false without pixels or when it cannot.
inline bool write_ppm(const Shot &s, const std::string &path) {
    if (s.w <= 0) return false;
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    fprintf(file, "P6\n%d %d\n255\n", s.w, s.h);
    bool written = fwrite(s.rgb.data(), 1, s.rgb.size(), file) == s.rgb.size();
    return fclose(file) == 0 && written;
}

// With MOK_TEST_SHOTS naming a folder, every shot a test takes is kept there
// as a PNG named after the test and numbered in order, to look at what the
// test saw.
inline void keep_shot(const Shot &s) {
    const char *folder = getenv("MOK_TEST_SHOTS");
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!folder || !folder[0] || !test) return;
    static int serial = 0;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name)
        if (!isalnum((unsigned char)c) && c != '.') c = '_';
    char number[16];
    snprintf(number, sizeof number, "-%04d", serial++);
    std::string base = std::string(folder) + "/" + name + number;
    if (write_ppm(s, base + ".ppm"))
        shell("convert '" + base + ".ppm' '" + base + ".png' && rm -f '" + base + ".ppm'");
}

inline double mean_brightness(const Shot &s) {
    double sum = 0;
    for (Uint8 v : s.rgb)
        sum += v;
    return s.rgb.empty() ? 0 : sum / s.rgb.size();
}

// A running game in its own scratch folder.
struct Game {
    std::string dir;
    pid_t pid = -1;
    std::string window;
    int status = -1;
    std::string program = build_dir() + "/mok";
    // The game's environment besides the audio driver: "NAME=value" sets, "NAME" unsets.
    std::vector<std::string> env = {"MOK_DATA_DIR"};
    std::string display;     // the X display the game and the tools use; empty: the test's own
    bool stdin_pipe = false; // standard input a pipe nobody writes to, as from a desktop menu
    int stdin_writer = -1;   // its open end, held until the game is gone
    // Standard files (0, 1, 2) the game starts with closed, as a shell's
    // <&- >&- 2>&- leave them.
    std::vector<int> closed_files;

    explicit Game(const char *assets) {
        char name[] = "/tmp/mok_e2e_XXXXXX";
        dir = mkdtemp(name) ? name : "/tmp";
        std::string source = build_dir() + "/mok_datos";
        if (strcmp(assets, "all") == 0) {
            symlink(source.c_str(), (dir + "/mok_datos").c_str());
        } else if (strcmp(assets, "none") != 0) {
            // Every file but those named (space separated) in assets.
            mkdir((dir + "/mok_datos").c_str(), 0755);
            std::string files = shell("ls '" + source + "'");
            size_t start = 0;
            while (start < files.size()) {
                size_t end = files.find('\n', start);
                std::string file = files.substr(start, end - start);
                if (!file.empty() && std::string(" ").append(assets).append(" ").find(
                                         " " + file + " ") == std::string::npos)
                    symlink((source + "/" + file).c_str(), (dir + "/mok_datos/" + file).c_str());
                start = end + 1;
            }
        }
    }
    ~Game() {
        if (shot_link) xcb_disconnect(shot_link);
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (stdin_writer >= 0) close(stdin_writer);
        shell("rm -rf '" + dir + "'");
    }

    // Replaces one file of the game's own asset folder (made with every file
    // linked, not "all") by a damaged one: "truncated" (its first half),
    // "empty", "wrong" (text, not the file's format) or "missing".
    void damage(const std::string &file, const std::string &kind) {
        std::string path = dir + "/mok_datos/" + file;
        struct stat info;
        ASSERT_EQ(lstat((dir + "/mok_datos").c_str(), &info), 0);
        ASSERT_TRUE(S_ISDIR(info.st_mode)) << "the build's own assets must stay whole";
        std::string content = read_text(path);
        ASSERT_NE(content, "<missing>") << file;
        unlink(path.c_str());
        if (kind == "truncated") write_text(path, content.substr(0, content.size() / 2));
        if (kind == "empty") write_text(path, "");
        if (kind == "wrong") write_text(path, "this is not what the file should hold\n");
    }

    void start(std::vector<std::string> args, const char *audio = "dummy") {
        status = -1;
        int stdin_fds[2] = {-1, -1};
        if (stdin_pipe && stdin_writer < 0 && pipe(stdin_fds) == 0) stdin_writer = stdin_fds[1];
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            // The fatal pause must never wait: no input at all, or a pipe.
            int in = stdin_fds[0] >= 0 ? stdin_fds[0] : open("/dev/null", O_RDONLY);
            dup2(in, 0);
            if (stdin_writer >= 0) close(stdin_writer);
            int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            for (int fd : closed_files)
                close(fd);
            setenv("SDL_AUDIODRIVER", audio, 1);
            for (const std::string &e : env) {
                size_t eq = e.find('=');
                if (eq == std::string::npos)
                    unsetenv(e.c_str());
                else
                    setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
            }
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            // Quit signals as a session sends them, whatever the test runner
            // was started ignoring.
            for (int number : {SIGTERM, SIGINT, SIGHUP})
                signal(number, SIG_DFL);
            // In the sanitized build the whole game still runs with its memory
            // checked, but its exit status must not carry the GL driver's own
            // small leaks, which the driver unloads before they can be named;
            // the unit tests check our modules for leaks.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char *> argv{const_cast<char *>(program.c_str())};
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(121);
        }
        if (stdin_fds[0] >= 0) close(stdin_fds[0]);
    }

    // The id of a window whose name matches the pattern, once it shows; empty
    // when none did within the time or the game ended first.
    std::string wait_window(const std::string &pattern, int timeout_ms = START_TIMEOUT_MS) {
        for (int waited = 0; waited < timeout_ms; waited += 100) {
            std::string ids =
                shell(on_display("xdotool search --name '" + pattern + "' 2>/dev/null"));
            if (!ids.empty()) return ids.substr(0, ids.find('\n'));
            if (exited(0)) return "";
            usleep(100000);
        }
        return "";
    }

    // A command of the X tools, run on the game's display.
    std::string on_display(const std::string &command) const {
        return display.empty() ? command : "DISPLAY='" + display + "' " + command;
    }

    // The game's window, once it carries the game's caption. A start that
    // shows none in time prints the stalled game's threads for whoever looks
    // into it.
    bool find_window(void) {
        for (int waited = 0; waited < START_TIMEOUT_MS; waited += 100) {
            std::string ids = shell(on_display("xdotool search --name '^Mok  ' 2>/dev/null"));
            if (!ids.empty()) {
                window = ids.substr(0, ids.find('\n'));
                return true;
            }
            if (exited(0)) return false;
            usleep(100000);
        }
        fprintf(stderr, "no game window after %d ms; the game's threads:\n%s\n", START_TIMEOUT_MS,
                shell("gdb -p " + std::to_string(pid) +
                      " -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^(#|Thread)'")
                    .c_str());
        return false;
    }

    // The window's pixels as the X server holds them, read straight from it
    // (no tool, no file); an empty shot when the window or its display has gone.
    Shot shot(void) {
        Shot s;
        xcb_connection_t *c = shot_connection();
        xcb_window_t id = (xcb_window_t)strtoul(window.c_str(), nullptr, 10);
        if (!c || !id) return s;
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        if (!geometry) return s;
        int w = geometry->width, h = geometry->height, depth = geometry->depth;
        free(geometry);
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, w, h, ~0u), nullptr);
        if (!image) return s;
        // 24-bit windows come as 32-bit pixels, blue first in memory.
        const Uint8 *pixels = xcb_get_image_data(image);
        if (depth == 24 && xcb_get_image_data_length(image) >= w * h * 4) {
            s.w = w;
            s.h = h;
            s.rgb.resize((size_t)w * h * 3);
            for (size_t k = 0; k < (size_t)w * h; k++) {
                s.rgb[3 * k] = pixels[4 * k + 2];
                s.rgb[3 * k + 1] = pixels[4 * k + 1];
                s.rgb[3 * k + 2] = pixels[4 * k];
            }
        }
        free(image);
        keep_shot(s);
        return s;
    }

    // The connection shots are read over, to the game's display; made again
    // when the display has gone (a test may kill it under the game).
    xcb_connection_t *shot_connection(void) {
        if (shot_link && xcb_connection_has_error(shot_link)) {
            xcb_disconnect(shot_link);
            shot_link = nullptr;
        }
        if (!shot_link) {
            shot_link = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
            if (xcb_connection_has_error(shot_link)) {
                xcb_disconnect(shot_link);
                shot_link = nullptr;
            }
        }
        return shot_link;
    }
    xcb_connection_t *shot_link = nullptr;

    // A shot of the window once ready(shot) holds, so that a slow first
    // drawing is waited for; the last shot when the time runs out.
    template <typename Ready> Shot shot_when(Ready ready, int timeout_ms = START_TIMEOUT_MS) {
        Shot s;
        for (int waited = 0; waited < timeout_ms; waited += 250) {
            s = shot();
            if (s.w > 0 && ready(s)) break;
            if (exited(0)) break;
            usleep(250000);
        }
        return s;
    }

    // Starts as a player who has seen the how-to-play card, and waits until
    // the menu of the first frames shows, the loading logo faded.
    bool start_in_menu(Shot *menu) {
        write_text(dir + "/mok.ini", SETTINGS_CARD_SEEN);
        start({});
        return find_window() && wait_for_play(menu, 2500);
    }

    // Waits until the window shows play: neither the white loading screen nor
    // the black of a window not drawn yet; then lets play frames pass, and
    // waits until the loading logo has faded out (the picture's brightness no
    // longer falls from one look to the next), however slowly a busy machine
    // runs the game.
    bool wait_for_play(Shot *out, int settle_ms = 500) {
        for (int waited = 0; waited < START_TIMEOUT_MS; waited += 250) {
            Shot s = shot();
            if (s.w > 0 && share(s, 240, 255) < 0.3 && share(s, 0, 15) < 0.5) {
                usleep(settle_ms * 1000);
                *out = shot();
                for (int k = 0; k < 40; k++) {
                    usleep(250000);
                    Shot next = shot();
                    if (next.w <= 0) break;
                    double fading = mean_brightness(*out) - mean_brightness(next);
                    *out = next;
                    if (fading < 0.5) break;
                }
                return true;
            }
            if (exited(0)) return false;
            usleep(250000);
        }
        return false;
    }

    // The share of pixels whose three channels all lie in low..high.
    static double share(const Shot &s, int low, int high) {
        long n = 0;
        for (size_t k = 0; k < s.rgb.size(); k += 3) {
            int lo = std::min({s.rgb[k], s.rgb[k + 1], s.rgb[k + 2]});
            int hi = std::max({s.rgb[k], s.rgb[k + 1], s.rgb[k + 2]});
            n += lo >= low && hi <= high;
        }
        return (double)n / (s.rgb.size() / 3);
    }

    void keys(const std::string &sequence) {
        shell(on_display("xdotool windowfocus " + window + " 2>/dev/null; ") +
              on_display("xdotool key --delay 120 " + sequence));
        usleep(400000); // a few frames for the keys to act
    }

    void hold(const char *key, int ms) {
        shell(on_display("xdotool windowfocus " + window + " 2>/dev/null; ") +
              on_display(std::string("xdotool keydown ") + key));
        usleep(ms * 1000);
        shell(on_display(std::string("xdotool keyup ") + key));
    }

    bool exited(int timeout_ms) {
        if (status >= 0) return true;
        for (int waited = 0;; waited += 50) {
            int s;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                status = s;
                return true;
            }
            if (waited >= timeout_ms) return false;
            usleep(50000);
        }
    }

    int exit_code(void) {
        if (!exited(EXIT_TIMEOUT_MS)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string errors(void) { return read_text(dir + "/stderr.txt"); }
};

// Pixels in the box whose colour matches the predicate.
template <typename Match>
inline int count_pixels(const Shot &s, int x0, int y0, int x1, int y1, Match m) {
    int n = 0;
    for (int y = y0; y < y1 && y < s.h; y++)
        for (int x = x0; x < x1 && x < s.w; x++)
            n += m(s.at(x, y));
    return n;
}

// Mean absolute difference of b against a moved by (dx, dy), over the middle.
inline double shifted_difference(const Shot &a, const Shot &b, int dx, int dy) {
    double sum = 0;
    long n = 0;
    for (int y = 100; y < a.h - 100; y += 2)
        for (int x = 100; x < a.w - 100; x += 2) {
            const Uint8 *p = a.at(x, y), *q = b.at(x + dx, y + dy);
            sum += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]);
            n++;
        }
    return sum / n;
}

// The menu's items in their normal colour, added onto the darkened view.
inline bool menu_blue(const Uint8 *p) {
    return p[2] > 153 && p[0] < 110 && p[1] < 110 && p[2] - p[0] > 76;
}
// The menu's item pixels over the middle of a 640 by 480 window.
inline int menu_text(const Shot &s) {
    return count_pixels(s, 150, 60, 490, 410, menu_blue);
}
inline bool red_note(const Uint8 *p) {
    return p[0] > 180 && p[1] < 90 && p[2] < 90;
}

// An X server resets when its last client leaves, and drops a connection made
// while it resets. Between the short-lived xdotool runs a starting game may be
// the server's only client, and its first connection would race with those
// resets; one connection the test program holds to its end keeps the server
// from resetting. Making it races with the last program's leaving in the
// same way, so it is tried until it holds. 1 once held.
inline bool hold_test_display(void) {
    static xcb_connection_t *held = nullptr;
    for (int attempt = 0; !held && attempt < 100; attempt++) {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c)) {
            held = c;
            break;
        }
        xcb_disconnect(c);
        usleep(100000);
    }
    return held != nullptr;
}

// The game as a player gets it, in a scratch folder of its own with the
// folders of a player's session (home, configuration, cache, data): the
// build installed into a DESTDIR, or the Debian package unpacked there as
// its installation would put it.
struct ShippedTree {
    enum Kind { INSTALLED, PACKAGE };
    std::string root;   // DESTDIR and the player's folders
    std::string prefix; // where the install prefix landed below root
    std::string home, config, cache, data_home;
    bool ready = false;
    std::string problem; // why it is not ready

    // A PACKAGE tree unpacks the .deb at deb.
    explicit ShippedTree(Kind kind, const std::string &deb = "") {
        char name[] = "/tmp/mok_shipped_XXXXXX";
        root = mkdtemp(name) ? name : "/tmp";
        char real[PATH_MAX];
        if (realpath(root.c_str(), real)) root = real;
        home = root + "/home";
        config = root + "/config";
        cache = root + "/cache";
        data_home = root + "/share";
        shell("mkdir -p '" + home + "' '" + config + "' '" + cache + "' '" + data_home + "'");
        if (kind == INSTALLED) {
            prefix = root + MOK_TEST_PREFIX;
            ready = shell("DESTDIR='" + root + "' cmake --install '" + build_dir() +
                          "' >/dev/null 2>&1 && echo installed") == "installed\n";
            if (!ready) problem = "cmake --install failed";
            return;
        }
        prefix = root + "/usr"; // where the package puts the game
        if (deb.empty() || shell("dpkg-deb -x '" + deb + "' '" + root +
                                 "' 2>&1 && echo unpacked") != "unpacked\n") {
            problem = "the package " + deb + " cannot be unpacked";
            return;
        }
        // The package's font is a link into the font package it depends on,
        // which an installation brings along: the machine's copy stands in.
        std::string fonts = prefix + "/share/fonts/truetype/dejavu";
        shell("mkdir -p '" + fonts +
              "' && ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + fonts + "/'");
        ready = true;
    }
    ~ShippedTree() { shell("rm -rf '" + root + "'"); }

    std::string program() const { return prefix + "/" MOK_TEST_BINDIR "/mok"; }
    std::string data() const { return prefix + "/" MOK_TEST_DATADIR "/mok_datos"; }
    // The installed game in an empty working folder, in the player's session.
    void prepare(Game &game, const std::string &program_path) const {
        game.program = program_path;
        game.env = {"MOK_DATA_DIR", "HOME=" + home, "XDG_CONFIG_HOME=" + config,
                    "XDG_CACHE_HOME=" + cache, "XDG_DATA_HOME=" + data_home};
    }
};

// The words in a box of the shot, as OCR reads them from its pixels: the
// brightest channel of each pixel, enlarged, dark text on light, read as
// sparse text (lines in any place). Keep the box tight round the text: a
// frame or busy picture around it spoils the reading. Lower case, with
// every character but letters, digits and line ends left out, so that a
// word is found whatever spacing the reading gave it.
inline std::string shot_words(const Shot &s, int x, int y, int w, int h) {
    static int serial = 0;
    std::string base = "/tmp/mok_ocr_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    if (!write_ppm(s, base + ".ppm")) return "";
    std::string read = shell("convert '" + base + ".ppm' -crop " + std::to_string(w) + "x" +
                             std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                             " +repage -grayscale Brightness -negate -scale 200% '" + base +
                             ".png' && tesseract '" + base + ".png' stdout --psm 11 2>/dev/null");
    unlink((base + ".ppm").c_str());
    unlink((base + ".png").c_str());
    std::string words;
    for (char c : read)
        if (isalnum((unsigned char)c) || c == '\n') words += (char)tolower((unsigned char)c);
    return words;
}

class GameEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under an X server (xvfb-run)";
        ASSERT_TRUE(hold_test_display()) << "the test's X server cannot be reached";
        struct stat info;
        ASSERT_EQ(stat((build_dir() + "/mok").c_str(), &info), 0) << "build the mok program";
        ASSERT_EQ(stat((build_dir() + "/mok_datos/logo.jpg").c_str(), &info), 0)
            << "build the asset set (mok_assets)";
    }
};
