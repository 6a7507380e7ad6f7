// Bounded string routines and the &key=value& settings text. No routine looks
// at more than TXT_MAX characters; returned strings are new heap blocks that
// the caller releases with txt_free.
#pragma once

enum {
    TXT_MAX = 256,
};

int txt_len(const char *s);   // characters before the terminator, at most TXT_MAX
char *txt_alloc(int n);       // n + 1 zero bytes; null if n < 1 or out of memory
void txt_free(char *s);       // null is ignored
char *txt_dup(const char *s); // copy of at most TXT_MAX characters
// Index of the first match beginning at or after start, or -1.
int txt_find(const char *s, const char *pattern, int start);
// Up to count characters from start, or null.
char *txt_sub(const char *s, int start, int count);
// -1 if equal, 1 if both are null, else 0.
int txt_equal(const char *a, const char *b);
// The key of the next segment (null for a segment without one); null with all
// three positions -1 when the text is exhausted. Start the cursor at -1, -1, -1.
char *txt_next_pair(const char *text, int *start, int *eq, int *end);
// The value of the first segment with that key, or null.
char *txt_get(const char *text, const char *name);
// The integer at the start of the string; 0 for null.
int txt_to_int(const char *s);
// The file's first TXT_MAX characters (all that is ever looked at), or null
// with errno set: also for anything but a regular file, which is opened
// without blocking and read as missing (errno EINVAL).
char *txt_read_file(const char *path);
char *txt_load_file(const char *path); // same as txt_read_file
// Writes at most TXT_MAX characters into a temporary file beside path (its
// name with ".new" added) and renames it over path, so the old file survives
// any failure. Their count, or 0 with errno set (EISDIR or EINVAL when path,
// or the temporary file's name, is not a regular file).
int txt_write_file(const char *path, const char *text);
// Removes the temporary file a write of path cut short (by a kill or a
// crash) left behind, if any.
void txt_remove_leftover(const char *path);
