/*
 * Tests the texture table, where each handle from 1 to TEX_CAPACITY - 1 names a record holding a
 * RAM surface (TEX_IN_RAM), a GL copy (TEX_IN_GL), or both. The fixture opens a window and empties
 * the table before and after each test, so handles start again at 1. The tests cover handle
 * checks, creating power-of-two surfaces, binding that uploads on demand, dropping and rebuilding
 * GL copies, and moving pixels both ways. They also cover the tex_age_all sweep, which drops GL
 * copies left idle too long but keeps their surfaces.
 */
#include "engine/textures/texture_table_internal.h"

#include "tests/support/test_window.h"

#include <gtest/gtest.h>

namespace {

// Frees what the table owns, then empties it, so every test starts from an
// empty table without leaking surfaces or GL copies.
void empty_table(void) {
    // Handle 0 means no texture, so the walk starts at 1; free slots give a null record and are
    // skipped.
    for (int handle = 1; handle < TEX_CAPACITY; handle++) {
        TexRecord *record = tex_record(handle);
        if (!record) continue;
        // Only records flagged TEX_IN_GL have a GL name to delete. The surface may be null in
        // records the tests made GL-only, and SDL_FreeSurface ignores a null surface.
        if (record->flags & TEX_IN_GL) glDeleteTextures(1, &record->gl_name);
        SDL_FreeSurface(record->surface);
    }
    tex_reset_table();
    // The current texture and the clamp setting are globals outside the table. Clearing them keeps
    // one test's binding or wrap mode from reaching the next.
    tex_unbind();
    tex_clamp = 0;
}

// Fills every pixel byte of a texture's RAM surface with one value.
void fill_surface(int handle, Uint8 value) {
    SDL_Surface *surface = tex_record(handle)->surface;
    ASSERT_EQ(SDL_LockSurface(surface), 0);
    // Uses pitch times height, so any padding at the end of each row is filled as well.
    memset(surface->pixels, value, (size_t)surface->pitch * surface->h);
    SDL_UnlockSurface(surface);
}

// The first byte is the red channel of the first pixel, since red sits in the low byte of the
// format.
Uint8 first_byte(int handle) {
    return ((Uint8 *)tex_record(handle)->surface->pixels)[0];
}

int has_gl_copy(int handle) {
    return (tex_record(handle)->flags & TEX_IN_GL) != 0;
}

class TextureTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_window_open(320, 240), 1);
        empty_table();
    }
    void TearDown() override { empty_table(); }
};

TEST(TexPow2, RoundsDownToAPowerOfTwoWithinLimits) {
    const struct {
        int n, expected;
    } cases[] = {{0, 1},       {1, 1},       {-5, 1},        {2, 2},       {3, 2},
                 {640, 512},   {480, 256},   {2047, 1024},   {2048, 2048}, {4095, 2048},
                 {4096, 4096}, {5000, 4096}, {1 << 30, 4096}};
    // Sizes round down to a power of two and are held between 1 and 4096. For example, 640 gives
    // 512, 480 gives 256, 5000 gives 4096, and 0 or -5 give 1.
    for (const auto &c : cases)
        EXPECT_EQ(tex_pow2(c.n), c.expected) << "n = " << c.n;
}

TEST_F(TextureTable, CheckTellsHandlesApart) {
    int used = tex_create(4, 4, 0);
    ASSERT_EQ(used, 1);
    const struct {
        int handle, expected;
    } cases[] = {{-1, -1}, {0, 0}, {-2, 0}, {65536, 0}, {used, used}, {2, -1}, {65535, -1}};
    // A used slot gives back its handle, and a free slot in range gives -1. Handles outside
    // 1..65535 give 0, except -1, which comes back as -1.
    for (const auto &c : cases)
        EXPECT_EQ(tex_check(c.handle), c.expected) << "handle " << c.handle;
}

TEST_F(TextureTable, CreateMakesABlankPowerOfTwoSurface) {
    // Each side is rounded down separately: 100 becomes 64 and 60 becomes 32.
    int handle = tex_create(100, 60, 0x100);
    ASSERT_EQ(handle, 1);
    TexRecord *record = tex_record(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, 0x100u | TEX_IN_RAM); // other bits are kept
    EXPECT_EQ(record->surface->w, 64);
    EXPECT_EQ(record->surface->h, 32);
    EXPECT_EQ(record->surface->format->BitsPerPixel, 32);
    EXPECT_EQ(record->surface->format->Rmask, 0x000000FFu);
    EXPECT_EQ(record->surface->format->Amask, 0xFF000000u);
    // 0.015625 is 1/64.
    EXPECT_FLOAT_EQ(record->half_texel, 0.015625f);
    EXPECT_EQ(record->idle_frames, 0);
    const Uint8 *pixels = (const Uint8 *)record->surface->pixels;
    for (int i = 0; i < 64 * 32 * 4; i++)
        ASSERT_EQ(pixels[i], 0) << "byte " << i;
    // A new texture takes the lowest free slot.
    EXPECT_EQ(tex_create(1, 1, 0), 2); // the next lowest slot
}

TEST_F(TextureTable, RecordAndSurfaceRefuseBadHandles) {
    ASSERT_EQ(tex_create(2, 2, 0), 1);
    EXPECT_EQ(tex_surface(1), tex_record(1)->surface);
    const int bad[] = {-1, 0, 2, 65535, 65536};
    for (int handle : bad) {
        EXPECT_EQ(tex_record(handle), nullptr) << "handle " << handle;
        EXPECT_EQ(tex_surface(handle), nullptr) << "handle " << handle;
    }
}

TEST_F(TextureTable, FullTableRefusesTheNextTexture) {
    // This fills every slot, so the next create finds none and returns 0. After the fill, even the
    // top handle 65535 checks as used.
    for (int expected = 1; expected < TEX_CAPACITY; expected++)
        ASSERT_EQ(tex_create(1, 1, 0), expected);
    EXPECT_EQ(tex_find_free(), 0);
    EXPECT_EQ(tex_create(1, 1, 0), 0); // its surface is freed, not leaked
    EXPECT_EQ(tex_check(65535), 65535);
}

TEST_F(TextureTable, BindUploadsLazilyAndSelects) {
    int handle = tex_create(8, 8, 0);
    EXPECT_FALSE(has_gl_copy(handle));
    // The GL copy is made only on the first bind. Binding also starts the idle count again from
    // tex_idle_reset.
    EXPECT_EQ(tex_bind(handle), handle);
    EXPECT_TRUE(has_gl_copy(handle));
    EXPECT_EQ(tex_current, handle);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(tex_record(handle)->idle_frames, tex_idle_reset);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, tex_record(handle)->gl_name);
}

TEST_F(TextureTable, BindOfNoTextureDisablesTexturing) {
    int handle = tex_create(8, 8, 0);
    tex_bind(handle);
    // Handle 0 turns texturing off but leaves tex_current as it was. Binding the same handle again
    // turns texturing back on.
    EXPECT_EQ(tex_bind(0), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(tex_current, handle); // an out-of-range handle keeps the last one
    EXPECT_EQ(tex_bind(handle), handle);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTable, BindOfAFreeSlotFails) {
    int handle = tex_create(8, 8, 0);
    tex_bind(handle);
    // A free slot behaves differently from handle 0: it clears tex_current but leaves texturing
    // on.
    EXPECT_EQ(tex_bind(handle + 1), 0);
    EXPECT_EQ(tex_current, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTable, UnbindForgetsTheCurrentTexture) {
    tex_bind(tex_create(8, 8, 0));
    tex_unbind();
    EXPECT_EQ(tex_current, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTable, ReleaseDropsOnlyTheGlCopy) {
    int other = tex_create(8, 8, 0);
    int handle = tex_create(8, 8, 0);
    // Releasing fails when there is no GL copy. It clears tex_current and turns texturing off only
    // when the released texture is the current one.
    EXPECT_EQ(tex_release_gl(handle), 0); // no GL copy yet
    tex_bind(other);
    tex_bind(handle);
    EXPECT_EQ(tex_release_gl(other), other);
    EXPECT_EQ(tex_current, handle); // not the current one: texturing stays
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(tex_release_gl(handle), handle);
    EXPECT_EQ(tex_current, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(tex_record(handle)->flags, (Uint32)TEX_IN_RAM);
    EXPECT_NE(tex_record(handle)->surface, nullptr);
    const int bad[] = {0, 3, 65536};
    for (int h : bad)
        EXPECT_EQ(tex_release_gl(h), 0) << "handle " << h;
}

TEST_F(TextureTable, UploadReloadAndDownloadCarryThePixels) {
    int handle = tex_create(4, 4, 0);
    fill_surface(handle, 0x5A);
    // The surface is zeroed between upload and download. A download that brings back 0x5A
    // therefore shows the bytes came from the GL copy.
    ASSERT_EQ(tex_upload(handle), handle);
    fill_surface(handle, 0);
    ASSERT_EQ(tex_download(handle), handle);
    EXPECT_EQ(first_byte(handle), 0x5A);
    // A refresh replaces the pixels of the existing GL copy.
    GLuint name = tex_record(handle)->gl_name;
    fill_surface(handle, 0x33);
    ASSERT_EQ(tex_reload(handle), handle);
    EXPECT_EQ(tex_record(handle)->gl_name, name);
    fill_surface(handle, 0);
    ASSERT_EQ(tex_download(handle), handle);
    EXPECT_EQ(first_byte(handle), 0x33);
    EXPECT_EQ(tex_upload(0), 0);
    EXPECT_EQ(tex_upload(handle + 1), 0);
    EXPECT_EQ(tex_download(tex_create(4, 4, 0)), 0); // no GL copy to read
}

TEST_F(TextureTable, DownloadGivesAGlOnlyTextureItsSurface) {
    int handle = tex_create(16, 8, 0);
    fill_surface(handle, 0x77);
    tex_upload(handle);
    TexRecord *record = tex_record(handle);
    SDL_FreeSurface(record->surface);
    record->surface = nullptr;
    // Freeing the surface by hand and setting the flags turns this record into a GL-only texture.
    record->flags = TEX_IN_GL;
    EXPECT_EQ(tex_release_gl(handle), 0); // nothing would be left to rebuild it from
    EXPECT_EQ(tex_surface(handle), nullptr);
    // Download makes a new 16x8 surface for a record that has none, then sets TEX_IN_RAM beside
    // TEX_IN_GL.
    ASSERT_EQ(tex_download(handle), handle);
    ASSERT_NE(record->surface, nullptr);
    EXPECT_EQ(tex_surface(handle), record->surface);
    EXPECT_EQ(record->flags, (Uint32)(TEX_IN_GL | TEX_IN_RAM));
    EXPECT_EQ(record->surface->w, 16);
    EXPECT_EQ(record->surface->h, 8);
    EXPECT_EQ(first_byte(handle), 0x77);
}

TEST_F(TextureTable, NewGlCopiesTakeFiltersAndWrap) {
    const struct {
        int flags, clamp;
        GLint filter, wrap;
    } cases[] = {{0, 0, GL_LINEAR, GL_REPEAT},
                 {TEX_NEAREST, 0, GL_NEAREST, GL_REPEAT},
                 {0, 1, GL_LINEAR, GL_CLAMP}};
    for (const auto &c : cases) {
        tex_clamp = c.clamp;
        // The filter comes from the TEX_NEAREST flag and the wrap mode from the global tex_clamp,
        // both taken when the GL copy is made. The bind leaves that copy bound, so the queries
        // below read its settings.
        ASSERT_NE(tex_bind(tex_create(4, 4, c.flags)), 0);
        GLint min = 0, mag = 0, wrap_s = 0, wrap_t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
        EXPECT_EQ(min, c.filter) << "flags " << c.flags;
        EXPECT_EQ(mag, c.filter) << "flags " << c.flags;
        EXPECT_EQ(wrap_s, c.wrap) << "clamp " << c.clamp;
        EXPECT_EQ(wrap_t, c.wrap) << "clamp " << c.clamp;
    }
}

TEST_F(TextureTable, SweepReleasesAfterTwentyOneIdleFrames) {
    const struct {
        int sweeps;
        bool kept;
    } cases[] = {{1, true}, {21, true}, {22, false}, {40, false}};
    for (const auto &c : cases) {
        // The table is emptied for each case, so each case starts from a fresh handle 1 bound
        // once.
        empty_table();
        int handle = tex_create(4, 4, 0);
        fill_surface(handle, 0x21);
        tex_bind(handle);
        // Each sweep takes one from the idle count, as the GL-only test below shows. A copy bound
        // once survives 21 sweeps and is gone after 22, while its surface stays.
        for (int i = 0; i < c.sweeps; i++)
            tex_age_all();
        EXPECT_EQ(has_gl_copy(handle), c.kept) << c.sweeps << " sweeps";
        EXPECT_EQ(tex_record(handle)->flags & TEX_IN_RAM, (Uint32)TEX_IN_RAM);
    }
}

TEST_F(TextureTable, SweepKeepsTexturesBoundEveryFrame) {
    int busy = tex_create(4, 4, 0);
    int idle = tex_create(4, 4, 0);
    tex_bind(idle);
    for (int frame = 0; frame < 60; frame++) {
        // Binding every frame resets the count, so the busy texture keeps its copy through 60
        // sweeps. The idle one, bound only once, loses its copy.
        tex_bind(busy);
        tex_age_all();
    }
    EXPECT_TRUE(has_gl_copy(busy));
    EXPECT_FALSE(has_gl_copy(idle));
    EXPECT_EQ(tex_current, busy);
}

TEST_F(TextureTable, ReleasedTextureIsRebuiltFromItsSurface) {
    int handle = tex_create(4, 4, 0);
    fill_surface(handle, 0x42);
    tex_bind(handle);
    for (int i = 0; i < 22; i++)
        tex_age_all();
    ASSERT_FALSE(has_gl_copy(handle));
    // It was current when the sweep dropped it, so tex_current was cleared.
    EXPECT_EQ(tex_current, 0); // it was current, so texturing went off with it
    EXPECT_EQ(tex_bind(handle), handle);
    ASSERT_TRUE(has_gl_copy(handle));
    fill_surface(handle, 0);
    // The surface was zeroed after the rebind. Getting 0x42 back shows the new GL copy was built
    // from the surface as it was before.
    ASSERT_EQ(tex_download(handle), handle);
    EXPECT_EQ(first_byte(handle), 0x42);
}

TEST_F(TextureTable, SweepNeverReleasesAGlOnlyTexture) {
    int handle = tex_create(4, 4, 0);
    tex_bind(handle);
    TexRecord *record = tex_record(handle);
    SDL_FreeSurface(record->surface);
    record->surface = nullptr;
    record->flags = TEX_IN_GL;
    for (int i = 0; i < 30; i++)
        tex_age_all();
    EXPECT_TRUE(has_gl_copy(handle));
    // Without a surface the copy could not be rebuilt, so the sweep keeps it. The count still
    // falls one per sweep and goes below the level that released the textures above.
    EXPECT_EQ(record->idle_frames, tex_idle_reset - 30); // still counting down
}

} // namespace
