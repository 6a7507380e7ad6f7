// Ogg files changed page by page, as long or lying sound files are made
// cheaply from a short real one: its logical stream chained to itself many
// times (each copy a link of a serial number of its own), or its last page
// declaring more samples than it holds.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

typedef std::vector<uint8_t> OggBytes;

// The page checksum of Ogg: CRC-32, polynomial 0x04C11DB7, no reflection,
// computed with the checksum field zeroed; by table, as chains run to tens
// of megabytes.
inline uint32_t ogg_page_crc(const uint8_t *page, size_t size) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t byte = 0; byte < 256; byte++) {
            uint32_t crc = byte << 24;
            for (int bit = 0; bit < 8; bit++)
                crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
            table[byte] = crc;
        }
    uint32_t crc = 0;
    for (size_t k = 0; k < size; k++) {
        uint8_t byte = k >= 22 && k < 26 ? 0 : page[k];
        crc = crc << 8 ^ table[(crc >> 24 ^ byte) & 0xFF];
    }
    return crc;
}

// The size of the whole page at `at`; 0 when none starts there.
inline size_t ogg_page_size(const OggBytes &file, size_t at) {
    if (at + 27 > file.size() || memcmp(&file[at], "OggS", 4) != 0) return 0;
    size_t segments = file[at + 26], size = 27 + segments;
    if (at + size > file.size()) return 0;
    for (size_t s = 0; s < segments; s++)
        size += file[at + 27 + s];
    return at + size <= file.size() ? size : 0;
}

inline void ogg_put32(uint8_t *at, uint32_t value) {
    for (int k = 0; k < 4; k++)
        at[k] = (uint8_t)(value >> 8 * k);
}

// Gives every page from `first` on the serial number (0: each keeps its
// own) and its checksum again.
inline void ogg_restamp(OggBytes &file, size_t first, uint32_t serial) {
    for (size_t at = first, size; (size = ogg_page_size(file, at)) > 0; at += size) {
        if (serial) ogg_put32(&file[at + 14], serial);
        ogg_put32(&file[at + 22], ogg_page_crc(&file[at], size));
    }
}

// The stream chained `copies` times, each copy a link of its own serial.
inline OggBytes ogg_chain(const OggBytes &stream, int copies) {
    OggBytes out;
    out.reserve(stream.size() * (size_t)copies);
    for (int k = 0; k < copies; k++) {
        size_t first = out.size();
        out.insert(out.end(), stream.begin(), stream.end());
        ogg_restamp(out, first, 0x4D4F4B00u + (uint32_t)k);
    }
    return out;
}

// Makes the last page declare `frames` samples for the whole stream, as its
// granule position; false for anything but Ogg pages.
inline bool ogg_declare_frames(OggBytes &file, int64_t frames) {
    size_t last = 0, at = 0;
    for (size_t size; (size = ogg_page_size(file, at)) > 0; at += size)
        last = at;
    if (at == 0 || at != file.size()) return false;
    for (int k = 0; k < 8; k++)
        file[last + 6 + k] = (uint8_t)((uint64_t)frames >> 8 * k);
    ogg_restamp(file, last, 0);
    return true;
}
