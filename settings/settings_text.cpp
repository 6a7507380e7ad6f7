// Bounded string routines and the &key=value& settings text.
#include "settings/settings_text.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
        return txt_sub(text, *start, *end - *start);
    }
    return txt_sub(text, *start, *eq - *start);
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

char *txt_read_file(const char *path) {
    FILE *file = fopen(path, "r");
    if (!file) return nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    // A size that cannot be taken, or cannot be held in an int, is refused
    // rather than wrapped into a short block.
    if (size < 0 || size > INT_MAX - 2 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return nullptr;
    }
    char *text = txt_alloc((int)size + 1);
    if (!text) {
        fclose(file);
        return nullptr;
    }
    size_t got = fread(text, 1, (size_t)size, file);
    fclose(file);
    if (got != (size_t)size) {
        txt_free(text);
        return nullptr;
    }
    text[size] = 0;
    return text;
}

char *txt_load_file(const char *path) {
    return txt_read_file(path);
}

int txt_write_file(const char *path, const char *text) {
    FILE *file = fopen(path, "w");
    if (!file) return 0;
    if (!text) {
        fclose(file);
        return 0;
    }
    int n = txt_len(text);
    size_t written = fwrite(text, 1, (size_t)n, file);
    // Buffered characters reach the disk only at fclose, so its failure
    // (a full disk) is a failed write too.
    int closed = fclose(file) == 0;
    return written == (size_t)n && closed ? n : 0;
}
