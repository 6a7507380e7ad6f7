// Start-up cost of the level's tiles: three 2048 x 4096 colour images with
// their alpha images, cut into 64 x 64 tile textures as the mesh layer loader
// does, timed against bare decoding of the same files in the same run.
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/textures/image_files.h"

#include <SDL_image.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each layer is cut into 2048 / 64 = 32 columns and 4096 / 64 = 64 rows, so 2048 tiles per layer
// and 6144 over the three layers.
const int IMAGE_W = 2048, IMAGE_H = 4096, TILE = 64, ROUNDS = 5;

// The colour JPEG and its grey alpha JPEG, both written into the temporary folder by main and
// removed at its end.
struct Layer {
    std::string colour, alpha;
};

// Smooth shapes with some grain: decodes like a painted level, not like noise.
std::vector<uint8_t> level_pixels(int components, int seed) {
    // One byte per component, e.g. 2048 * 4096 * 3 = 25,165,824 bytes for the colour image.
    std::vector<uint8_t> px((size_t)IMAGE_W * IMAGE_H * components);
    unsigned grain = 12345u + (unsigned)seed;
    for (int y = 0; y < IMAGE_H; y++)
        for (int x = 0; x < IMAGE_W; x++) {
            // An LCG step per pixel; only its top 4 bits are XORed in, so the grain changes each
            // value by at most 15 over the smooth gradients.
            grain = grain * 1103515245u + 12345u;
            uint8_t *p = &px[((size_t)y * IMAGE_W + x) * components];
            for (int c = 0; c < components; c++)
                p[c] = (uint8_t)((x * (c + 1) / 9 + y / (5 + c) + seed * 40) ^ (grain >> 28));
        }
    return px;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both images of a layer; the benchmark cannot go on without them.
void decode_layer(const Layer &layer, SDL_Surface **colour, SDL_Surface **alpha) {
    *colour = IMG_Load(layer.colour.c_str());
    *alpha = IMG_Load(layer.alpha.c_str());
    if (!*colour || !*alpha) {
        fprintf(stderr, "cannot decode %s\n", layer.colour.c_str());
        exit(1);
    }
}

// The baseline: decode and free both images of every layer, with no tile work.
double bare_decoding(const std::vector<Layer> &layers) {
    auto start = std::chrono::steady_clock::now();
    for (const Layer &layer : layers) {
        SDL_Surface *colour, *alpha;
        decode_layer(layer, &colour, &alpha);
        SDL_FreeSurface(colour);
        SDL_FreeSurface(alpha);
    }
    return seconds_since(start);
}

// Frees every tile surface and empties the table for the next round.
void drop_tiles(void) {
    // Handles start at 1, as tex_create returns 0 on failure. Surfaces are freed while tex_record
    // still finds them, then the table is reset so the next round starts from an empty table.
    for (int h = 1; h < TEX_CAPACITY; h++) {
        TexRecord *record = tex_record(h);
        if (record) SDL_FreeSurface(record->surface);
    }
    tex_reset_table();
}

double tile_cutting(const std::vector<Layer> &layers, int *tiles) {
    auto start = std::chrono::steady_clock::now();
    *tiles = 0;
    for (const Layer &layer : layers) {
        SDL_Surface *colour, *alpha;
        decode_layer(layer, &colour, &alpha);
        SDL_Rect origin = {0, 0, 0, 0};
        // Columns outer, rows inner: sx runs 0..1984 and sy 0..4032, which fit the Sint16 fields
        // of SDL_Rect.
        for (int sx = 0; sx < colour->w; sx += TILE)
            for (int sy = 0; sy < colour->h; sy += TILE) {
                int t = tex_create(TILE, TILE, 0);
                // A tile that cannot be created is skipped and not counted, so the count can fall
                // below 6144.
                if (!t) continue;
                SDL_Surface *tile = tex_record(t)->surface;
                SDL_Rect part = {(Sint16)sx, (Sint16)sy, TILE, TILE};
                // The colour pass runs first and the alpha pass second, both into the same tile at
                // its origin.
                surface_compose(colour, &part, tile, &origin, COMPOSE_COLOUR);
                surface_compose(alpha, &part, tile, &origin, COMPOSE_ALPHA_FROM_1);
                ++*tiles;
            }
        SDL_FreeSurface(colour);
        SDL_FreeSurface(alpha);
    }
    // Taken before drop_tiles, so freeing the tiles is not part of the timed cost.
    double elapsed = seconds_since(start);
    drop_tiles();
    return elapsed;
}

} // namespace

int main(void) {
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array, not a literal.
    char folder[] = "/tmp/mok_bench_images_XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 1;
    }
    std::vector<Layer> layers;
    const char *names[3] = {"colour", "shadows", "walls"};
    for (int i = 0; i < 3; i++) {
        Layer layer = {std::string(folder) + "/" + names[i] + ".jpg",
                       std::string(folder) + "/" + names[i] + "_alpha.jpg"};
        std::vector<uint8_t> rgb = level_pixels(3, i);
        std::vector<uint8_t> grey = level_pixels(1, i + 7);
        // Both images are JPEG at quality 90, colour with 3 components and alpha with 1.
        if (!write_jpeg(layer.colour.c_str(), IMAGE_W, IMAGE_H, 3, rgb.data(), 90) ||
            !write_jpeg(layer.alpha.c_str(), IMAGE_W, IMAGE_H, 1, grey.data(), 90)) {
            fprintf(stderr, "cannot write the images\n");
            return 1;
        }
        layers.push_back(layer);
    }

    // Alternate the two so that both see the same machine load; keep the best.
    double best_bare = 1e9, best_cut = 1e9;
    int tiles = 0;
    for (int round = 0; round < ROUNDS; round++) {
        double bare = bare_decoding(layers);
        double cut = tile_cutting(layers, &tiles);
        // The minimum of each is kept, being the run least stretched by other load.
        best_bare = bare < best_bare ? bare : best_bare;
        best_cut = cut < best_cut ? cut : best_cut;
    }
    // The tile count is the last round's; every round cuts the same images.
    printf("level tiles: %d of %dx%d from 3 colour and 3 alpha images\n", tiles, TILE, TILE);
    printf("bare decoding %.3f s, decoding plus tile cutting %.3f s (best of %d)\n", best_bare,
           best_cut, ROUNDS);
    printf("decoding plus tile cutting / bare decoding: %.2f\n", best_cut / best_bare);

    // The images are unlinked first, since rmdir only removes an empty folder.
    for (const Layer &layer : layers) {
        unlink(layer.colour.c_str());
        unlink(layer.alpha.c_str());
    }
    rmdir(folder);
    return 0;
}
