// Files a test program writes and reads back: one scratch folder of its own
// under /tmp, and whole files as bytes.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// The program's scratch folder, made on first use; /tmp when it cannot be.
inline const char *scratch_folder(void) {
    static char folder[64] = "";
    if (!folder[0]) {
        strcpy(folder, "/tmp/mok_test_XXXXXX");
        if (!mkdtemp(folder)) strcpy(folder, "/tmp");
    }
    return folder;
}

inline std::string scratch_path(const char *name) {
    return std::string(scratch_folder()) + "/" + name;
}

// The bytes of a file, or of its first count bytes; empty when it cannot be read.
inline std::vector<uint8_t> file_bytes(const std::string &path, size_t count = (size_t)-1) {
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    for (int c; f && bytes.size() < count && (c = fgetc(f)) != EOF;)
        bytes.push_back((uint8_t)c);
    if (f) fclose(f);
    return bytes;
}

// Writes the bytes as the whole file; false when any of it is not written.
inline bool write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

// The bytes written as a file of that name in the scratch folder; its path.
inline std::string scratch_file(const char *name, const std::vector<uint8_t> &bytes) {
    std::string path = scratch_path(name);
    write_bytes(path, bytes);
    return path;
}
