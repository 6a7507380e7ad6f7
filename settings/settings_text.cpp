// Bounded string routines and the &key=value& settings text.
#include "settings/settings_text.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A zero-filled block of n + 1 bytes; n = 0 gives the empty string, which
// txt_alloc itself refuses.
static char *txt_block(long long n) {
    if (n < 0 || n >= INT_MAX) return nullptr;
    return (char *)calloc((size_t)n + 1, 1);
}

int txt_len(const char *s) {
    int n = 0;
    while (n < TXT_MAX && s[n])
        n++;
    return n;
}

char *txt_alloc(int n) {
    if (n <= 0) return nullptr;
    return txt_block(n);
}

void txt_free(char *s) {
    free(s);
}

char *txt_dup(const char *s) {
    int n = txt_len(s);
    char *copy = txt_block(n);
    if (copy) memcpy(copy, s, (size_t)n);
    return copy;
}

// A character that breaks a partial match is not tried again as the start of
// a new one, so "safe" is found in "xsafe" but not in "ssafe".
int txt_find(const char *s, const char *pattern, int start) {
    if (!pattern[0]) return -1;
    int p = 0; // position in the pattern
    int m = 0; // characters matched before the current one
    for (int i = 0; i < TXT_MAX && s[i]; i++) {
        if (s[i] != pattern[p]) {
            p = 0;
            m = 0;
            continue;
        }
        p++;
        if (!pattern[p] && i - m >= start) return i - m;
        m++;
        if (!pattern[p]) {
            // a whole match that began before start: look for the next one
            p = 0;
            m = 0;
        }
    }
    return -1;
}

// A negative start would copy from before the string, so it gives null.
char *txt_sub(const char *s, int start, int count) {
    if (count == 0 || start < 0) return nullptr;
    int len = txt_len(s);
    if (len - start <= 0) return nullptr;
    // 64-bit sum: start + count may not fit an int
    int n = (long long)start + count > len ? len - start : count;
    char *sub = txt_alloc(n);
    if (!sub) return nullptr;
    memcpy(sub, s + start, (size_t)n);
    return sub;
}

int txt_equal(const char *a, const char *b) {
    if (!a) return b ? 0 : 1;
    if (!b) return 0;
    for (int i = 0; i < TXT_MAX; i++) {
        if (a[i] != b[i]) return 0;
        if (!a[i]) return -1;
    }
    return 0;
}

// The characters from..to - 1 as a new string. A span that begins before the
// text (a wild cursor) gives null; its length is never computed, so a start
// near INT_MIN cannot overflow the subtraction.
static char *txt_span(const char *text, int from, int to) {
    if (from < 0) return nullptr;
    return txt_sub(text, from, to - from);
}

char *txt_next_pair(const char *text, int *start, int *eq, int *end) {
    if (!text || !start || !eq || !end) return nullptr;
    int len = txt_len(text);
    // 64-bit: a cursor edited to INT_MAX must end the walk, not wrap around
    long long next = (long long)*end + 1;
    if (next >= len) {
        *start = *eq = *end = -1;
        return nullptr;
    }
    *start = (int)next;
    *end = txt_find(text, "&", *start);
    if (*end == -1) *end = len;
    if (*end == *start) {
        *eq = *start - 1;
        return txt_block(0);
    }
    *eq = txt_find(text, "=", *start);
    if (*eq == -1 || *eq >= *end) {
        *eq = *end - 1;
        return txt_span(text, *start, *end);
    }
    return txt_span(text, *start, *eq);
}

char *txt_get(const char *text, const char *name) {
    if (!name || !name[0]) return nullptr;
    int start = -1, eq = -1, end = -1;
    char *key = txt_next_pair(text, &start, &eq, &end);
    for (;;) {
        if (txt_equal(key, name)) {
            txt_free(key);
            return txt_sub(text, eq + 1, end - eq - 1);
        }
        txt_free(key);
        key = txt_next_pair(text, &start, &eq, &end);
        if (start == -1 && eq == -1 && end == -1) return nullptr;
    }
}

int txt_to_int(const char *s) {
    if (!s) return 0;
    uint32_t v = 0; // wraps on overflow like the 32-bit int it stands for
    int digits = 0;
    int negative = 0;
    for (int i = 0; i < TXT_MAX; i++) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (digits > 0) break;
        } else if (c == '-') {
            negative = !negative;
            if (digits > 0) break;
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (uint32_t)(c - '0');
            digits++;
        } else {
            break; // '.', any other character, or the terminator
        }
    }
    return (int)(negative ? 0u - v : v);
}

// Failures leave errno saying why; a file that is not a regular file (a
// folder, FIFO, device or socket) reads as missing with errno EINVAL.
char *txt_read_file(const char *path) {
    // Opened without blocking: a FIFO without a writer must not stall the game.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    int sane = fstat(fd, &info) == 0;
    if (sane && (!S_ISREG(info.st_mode) || info.st_size > INT_MAX - 2)) {
        errno = S_ISREG(info.st_mode) ? EFBIG : EINVAL;
        sane = 0;
    }
    // Only the first TXT_MAX characters are ever looked at, so a huge file
    // costs no more than a small one.
    int want = 0;
    if (sane) want = info.st_size < TXT_MAX ? (int)info.st_size : (int)TXT_MAX;
    char *text = sane ? txt_block(want) : nullptr;
    int got = 0;
    while (text && got < want) {
        ssize_t n = read(fd, text + got, (size_t)(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (int)n;
    }
    int saved = errno;
    close(fd);
    // A file that delivers less than its size was cut while being read.
    if (text && got != want) {
        txt_free(text);
        text = nullptr;
        saved = EIO;
    }
    errno = saved;
    return text;
}

char *txt_load_file(const char *path) {
    return txt_read_file(path);
}

static int txt_write_all(int fd, const char *text, int n) {
    int done = 0;
    while (done < n) {
        ssize_t w = write(fd, text + done, (size_t)(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 0;
        done += (int)w;
    }
    return 1;
}

// The permissions a new file gets from the process's umask.
static mode_t txt_new_file_mode(void) {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes a rename into the folder of path reach the disk.
static void txt_sync_folder(char *path) {
    char *slash = strrchr(path, '/');
    if (slash == path)
        slash[1] = 0; // a file in the root folder
    else if (slash)
        slash[0] = 0;
    int dir = open(slash ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// One known name beside the file a write replaces, so that a write cut
// short (a kill, a crash) leaves at most this one file, which the next write
// takes over and a start removes. A new malloc block; null without memory.
static char *txt_temp_name(const char *file) {
    static const char SUFFIX[] = ".new";
    size_t file_len = strlen(file);
    char *temp = (char *)malloc(file_len + sizeof SUFFIX);
    if (!temp) return nullptr;
    memcpy(temp, file, file_len);
    memcpy(temp + file_len, SUFFIX, sizeof SUFFIX);
    return temp;
}

// The text goes to a temporary file beside the old one, reaches the disk,
// and is then renamed over it: a full disk, a crash or a kill at any moment
// leaves either the old file or the new one, never an empty or cut one.
int txt_write_file(const char *path, const char *text) {
    if (!path || !text) {
        errno = EINVAL;
        return 0;
    }
    // A symbolic link keeps pointing at the file it names; that file is replaced.
    char *target = realpath(path, nullptr);
    const char *file = target ? target : path;
    struct stat info;
    int exists = lstat(file, &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A folder, a device or a dangling link is not ours to replace.
        free(target);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    char *temp = txt_temp_name(file);
    if (!temp) {
        free(target);
        errno = ENOMEM;
        return 0;
    }
    int n = txt_len(text);
    // Never through a link, nor into anything but a plain file, left at that
    // name; without blocking on a FIFO.
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat made;
    int ours = fd >= 0 && fstat(fd, &made) == 0 && S_ISREG(made.st_mode);
    int ok = ours;
    if (fd >= 0 && !ours) errno = EINVAL;
    if (ok) ok = fchmod(fd, exists ? info.st_mode & 07777 : txt_new_file_mode()) == 0;
    if (ok) ok = txt_write_all(fd, text, n);
    if (ok) ok = fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = 0;
    if (ok) ok = rename(temp, file) == 0;
    int saved = errno;
    if (ours && !ok) unlink(temp);
    if (ok) txt_sync_folder(temp);
    free(temp);
    free(target);
    errno = saved;
    return ok ? n : 0;
}

void txt_remove_leftover(const char *path) {
    if (!path) return;
    char *target = realpath(path, nullptr);
    char *temp = txt_temp_name(target ? target : path);
    struct stat info;
    if (temp && lstat(temp, &info) == 0 && S_ISREG(info.st_mode)) unlink(temp);
    free(temp);
    free(target);
}
