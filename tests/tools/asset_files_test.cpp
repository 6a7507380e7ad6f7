// The files the build's asset maker wrote into mok_datos: each decodes with
// the decoders the game uses, at the sizes the game expects, with the looks
// the game's drawing needs; and the maker writes the same bytes on every run.
// The sounds have tests of their own.
#include "tests/support/test_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string asset(const char *name) {
    return test_build_path((std::string("mok_datos/") + name).c_str());
}

// The bytes of pixel (x, y) of a decoded surface, R first.
const uint8_t *pixel(const SDL_Surface *s, int x, int y) {
    return (const uint8_t *)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
}

struct Picture {
    SDL_Surface *surface;
    explicit Picture(const char *name) : surface(IMG_Load(asset(name).c_str())) {}
    ~Picture() { SDL_FreeSurface(surface); }
};

bool power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

// ---- Pictures -------------------------------------------------------------

struct PictureSize {
    const char *name;
    int width, height, bytes_per_pixel; // PNGs keep their alpha: 4 bytes
};

static const PictureSize PICTURES[] = {
    {"celula0.png", 128, 128, 4},
    {"celula1.png", 128, 128, 4},
    {"celula2.png", 128, 128, 4},
    {"celula3.png", 128, 128, 4},
    {"celula4.png", 128, 128, 4},
    {"alga1.png", 256, 256, 4},
    {"alga2.png", 256, 256, 4},
    {"logo.png", 512, 512, 4},
    {"logo.jpg", 512, 512, 3},
    {"mapa1_fondo.jpg", 1024, 1024, 3},
    {"mapa1_colision.jpg", 2048, 4096, 3},
    {"mapa1_pared.jpg", 2048, 4096, 3},
    {"mapa1_pared_alfa.jpg", 2048, 4096, 3},
    {"mapa1_color.jpg", 2048, 4096, 3},
    {"mapa1_alfa.jpg", 2048, 4096, 3},
    {"mapa1_sombras.jpg", 2048, 4096, 3},
};

class PictureSizes : public ::testing::TestWithParam<PictureSize> {};

TEST_P(PictureSizes, DecodeAtTheSizeTheGameExpects) {
    Picture p(GetParam().name);
    ASSERT_NE(p.surface, nullptr) << IMG_GetError();
    EXPECT_EQ(p.surface->w, GetParam().width);
    EXPECT_EQ(p.surface->h, GetParam().height);
    EXPECT_EQ(p.surface->format->BytesPerPixel, GetParam().bytes_per_pixel);
    EXPECT_TRUE(power_of_two(p.surface->w) && power_of_two(p.surface->h));
}

INSTANTIATE_TEST_SUITE_P(Files, PictureSizes, ::testing::ValuesIn(PICTURES),
                         [](const ::testing::TestParamInfo<PictureSize> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// The light a pixel of an additive picture adds: its green times its alpha,
// 0..255.
static int added_light(const uint8_t *q) {
    return q[1] * q[3] / 255;
}

// The game draws the cells and the menu logo additively behind an alpha test
// that drops alpha 0.1 (25.5 of 255) or less. A glow that fades in alpha is
// cut into a hard rim or a flat plate; one that fades in colour is not: the
// pixels the test drops carry next to none of the picture's light.
class AdditivePictures : public ::testing::TestWithParam<const char *> {};

TEST_P(AdditivePictures, PutNoLightWhereTheAlphaTestCuts) {
    Picture p(GetParam());
    ASSERT_NE(p.surface, nullptr);
    long all = 0, cut = 0;
    for (int y = 0; y < p.surface->h; y++)
        for (int x = 0; x < p.surface->w; x++) {
            const uint8_t *q = pixel(p.surface, x, y);
            all += added_light(q);
            if (q[3] <= 25) cut += added_light(q);
        }
    ASSERT_GT(all, 0);
    EXPECT_LT((double)cut / all, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Files, AdditivePictures,
                         ::testing::Values("celula0.png", "celula1.png", "celula2.png",
                                           "celula3.png", "celula4.png", "logo.png"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(CellPictures, GreyMembranesOnTransparentSurroundings) {
    std::vector<std::vector<int>> lights;
    for (int i = 0; i < 5; i++) {
        std::string name = "celula" + std::to_string(i) + ".png";
        Picture p(name.c_str());
        ASSERT_NE(p.surface, nullptr) << name;
        const int n = p.surface->w;
        std::vector<int> light;
        int brightest = 0;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const uint8_t *q = pixel(p.surface, x, y);
                light.push_back(added_light(q));
                brightest = std::max(brightest, (int)q[1]);
                // Tinted by the game, so the picture itself is grey.
                if (q[3] > 25) {
                    ASSERT_LE(abs(q[0] - q[1]), 24) << name << " " << x << "," << y;
                    ASSERT_LE(abs(q[1] - q[2]), 24) << name << " " << x << "," << y;
                }
            }
        EXPECT_GE(brightest, 200) << name;
        // Clear corners and a body in the middle that survives the alpha cut.
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(pixel(p.surface, c % 2 ? n - 1 : 0, c / 2 ? n - 1 : 0)[3], 0) << name;
        EXPECT_GT(pixel(p.surface, n / 2, n / 2)[3], 25) << name;
        lights.push_back(light);
    }
    // Five distinct looks: every pair differs clearly in the light it adds.
    for (size_t a = 0; a < lights.size(); a++)
        for (size_t b = a + 1; b < lights.size(); b++) {
            double difference = 0.0;
            for (size_t k = 0; k < lights[a].size(); k++)
                difference += abs(lights[a][k] - lights[b][k]);
            EXPECT_GT(difference / lights[a].size(), 5.0) << a << " and " << b;
        }
}

TEST(AlgaPictures, FrondsGrowFromThePinnedVertex) {
    for (const char *name : {"alga1.png", "alga2.png"}) {
        Picture p(name);
        ASSERT_NE(p.surface, nullptr) << name;
        const int n = p.surface->w;
        // Vertex (1, 1) of the 16 by 16 grid: 1/16 in from the left and bottom.
        int root_alpha = 0;
        for (int y = n - n / 16 - 6; y <= n - n / 16 + 6; y++)
            for (int x = n / 16 - 6; x <= n / 16 + 6; x++)
                root_alpha = std::max(root_alpha, (int)pixel(p.surface, x, y)[3]);
        EXPECT_GE(root_alpha, 128) << name;
        // Nothing grows down or left of the root, and the far corner is clear.
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(pixel(p.surface, k, n - 1)[3], 0) << name;
            EXPECT_EQ(pixel(p.surface, 0, k)[3], 0) << name;
        }
        EXPECT_EQ(pixel(p.surface, n - 1, 0)[3], 0) << name;
    }
}

TEST(Logos, MenuArtLeavesTheTextRowsDarkAndTheLoadingLogoIsOnWhite) {
    Picture menu("logo.png");
    ASSERT_NE(menu.surface, nullptr);
    double text_rows = 0.0;
    int title = 0, count = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            int a = added_light(pixel(menu.surface, x, y));
            if (y < 110)
                title = std::max(title, a);
            else if (y >= 120 && y < 290 && x >= 60 && x < 450) {
                text_rows += a;
                count++;
            }
        }
    EXPECT_GE(title, 200);
    EXPECT_LT(text_rows / count, 10.0);
    EXPECT_EQ(pixel(menu.surface, 0, 0)[3], 0);
    EXPECT_EQ(pixel(menu.surface, 511, 511)[3], 0);

    Picture loading("logo.jpg");
    ASSERT_NE(loading.surface, nullptr);
    int darkest = 255;
    for (int y = 0; y < 512; y += 2)
        for (int x = 0; x < 512; x += 2)
            darkest = std::min(darkest, (int)pixel(loading.surface, x, y)[1]);
    EXPECT_LT(darkest, 120);
    for (int c = 0; c < 4; c++)
        EXPECT_GE(pixel(loading.surface, c % 2 ? 511 : 0, c / 2 ? 511 : 0)[1], 245);
}

// The desktop icons of an installed game: the glowing cell at every size,
// square, with a clear ground and a bright membrane round a darker body.
class Icons : public ::testing::TestWithParam<int> {};

TEST_P(Icons, ShowTheCellWithItsMembraneAtEverySize) {
    const int n = GetParam();
    std::string name =
        "icons/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/net.mokgame.Mok.png";
    SDL_Surface *icon = IMG_Load(test_build_path(name.c_str()));
    ASSERT_NE(icon, nullptr) << IMG_GetError();
    EXPECT_EQ(icon->w, n);
    EXPECT_EQ(icon->h, n);
    ASSERT_EQ(icon->format->BytesPerPixel, 4);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(pixel(icon, c % 2 ? n - 1 : 0, c / 2 ? n - 1 : 0)[3], 0) << c;
    EXPECT_GE(pixel(icon, n / 2, n / 2)[3], 230);
    // Along the middle row's left half (away from the nucleus), the light as
    // laid over black: the rim outshines the body, even at 16 pixels.
    auto light = [&](int x) {
        const uint8_t *q = pixel(icon, x, n / 2);
        return (q[0] + q[1] + q[2]) * q[3] / 255;
    };
    int rim = 0;
    for (int x = 0; x < n / 2; x++)
        rim = std::max(rim, light(x));
    EXPECT_GE(rim, light(n / 2 - n / 5) + 150);
    SDL_FreeSurface(icon);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Icons, ::testing::Values(16, 32, 48, 64, 128, 256));

TEST(Background, DarkBlueGreenWaterThatTheGrainCannotWrap) {
    Picture p("mapa1_fondo.jpg");
    ASSERT_NE(p.surface, nullptr);
    double sum[3] = {0, 0, 0};
    int lowest = 255;
    for (int y = 0; y < p.surface->h; y++)
        for (int x = 0; x < p.surface->w; x++)
            for (int c = 0; c < 3; c++) {
                int v = pixel(p.surface, x, y)[c];
                sum[c] += v;
                lowest = std::min(lowest, v);
            }
    double pixels = (double)p.surface->w * p.surface->h;
    // The grain subtracts up to 9 and lets lower bytes wrap to bright ones.
    EXPECT_GE(lowest, 10);
    EXPECT_LT(sum[2] / pixels, 110.0);
    EXPECT_GT(sum[2], sum[0]);
    EXPECT_GT(sum[1], sum[0]);
}

// The level's alpha pictures are greyscale. The rock covers the walls of the
// collision map, and its layer also carries the weed that grows out from the
// rims, so the weed stays on them as the camera moves; the colour layer, drawn
// nearer the camera, leaves the rock clear. Over open water the colour layer
// keeps its alpha away from the game's alpha cut (0.1, 25.5 of 255), so JPEG
// noise cannot flip its pixels: only the thin outline of its floor crosses the
// cut, and it carries the water's own dark colour there, no light.
TEST(LevelLayers, RockAndWeedCoverTheWallsAndTheWaterKeepsClearOfTheAlphaCut) {
    Picture collision("mapa1_colision.jpg"), rock_alpha("mapa1_pared_alfa.jpg"),
        colour_alpha("mapa1_alfa.jpg"), colour("mapa1_color.jpg");
    for (const Picture *p : {&collision, &rock_alpha, &colour_alpha, &colour})
        ASSERT_NE(p->surface, nullptr);
    const int margin = 12; // the weed reaches less far into the water
    long water = 0, near_cut = 0, floor = 0, lit = 0, weed = 0;
    for (int y = margin; y < 4096 - margin; y += 3)
        for (int x = margin; x < 2048 - margin; x += 3) {
            for (const Picture *p : {&rock_alpha, &colour_alpha}) {
                const uint8_t *q = pixel(p->surface, x, y);
                ASSERT_TRUE(q[0] == q[1] && q[1] == q[2]) << x << "," << y;
            }
            int wall = pixel(collision.surface, x, y)[0];
            int rock_a = pixel(rock_alpha.surface, x, y)[1];
            int colour_a = pixel(colour_alpha.surface, x, y)[1];
            const uint8_t *c = pixel(colour.surface, x, y);
            if (wall >= 250) {
                ASSERT_GE(rock_a, 230) << x << "," << y;
                ASSERT_LE(colour_a, 25) << x << "," << y;
            }
            weed += wall <= 8 && rock_a >= 128;
            bool deep_water = true;
            for (int d = -margin; d <= margin; d += margin)
                deep_water = deep_water && pixel(collision.surface, x + d, y)[0] < 8 &&
                             pixel(collision.surface, x, y + d)[0] < 8;
            if (!deep_water) continue;
            // At or under the alpha cut the rock is not drawn.
            ASSERT_LE(rock_a, 25) << x << "," << y;
            water++;
            floor += colour_a > 35;
            lit += c[1] >= 120;
            if (colour_a >= 16 && colour_a <= 35) {
                near_cut++;
                EXPECT_LE(std::max(c[0], std::max(c[1], c[2])), 110) << x << "," << y;
            }
        }
    ASSERT_GT(water, 100000);
    EXPECT_GT(weed, 500);
    // The floor's outline alone; shafts whose edges cross the cut take ten
    // times as much.
    EXPECT_LT((double)near_cut / water, 0.02);
    EXPECT_GT((double)floor / water, 0.5);
    EXPECT_GT((double)lit / water, 0.01); // light shafts and specks
}

// ---- Font -------------------------------------------------------------------

TEST(Font, RendersTheMenuText) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font *font = TTF_OpenFont(asset("mok.ttf").c_str(), 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface *text = TTF_RenderText_Solid(font, "continue", white);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->w, 40);
    EXPECT_GT(text->h, 10);
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
    TTF_Quit();
}

// ---- The maker ----------------------------------------------------------------

namespace {

const char *MADE[] = {
    "alga1.png",
    "alga2.png",
    "celula0.png",
    "celula1.png",
    "celula2.png",
    "celula3.png",
    "celula4.png",
    "logo.jpg",
    "logo.png",
    "mapa1_alfa.jpg",
    "mapa1_colision.jpg",
    "mapa1_color.jpg",
    "mapa1_fondo.jpg",
    "mapa1_pared.jpg",
    "mapa1_pared_alfa.jpg",
    "mapa1_sombras.jpg",
    "musica.ogg",
    "sonido_ambiente2.ogg",
    "sonido_fragmentacion.ogg",
    "sonido_fusion1.ogg",
    "sonido_fusion2.ogg",
    "sonido_fusion3.ogg",
};

std::vector<char> contents(const std::string &path) {
    std::vector<char> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return bytes;
}

std::vector<std::string> listing(const char *folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder);
    if (!dir) return names;
    while (struct dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

std::string icon_path(const std::string &folder, int n) {
    return folder + "/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/net.mokgame.Mok.png";
}

} // namespace

TEST(AssetMaker, WritesTheSameBytesOnEveryRun) {
    char first[] = "/tmp/mok_assets_a_XXXXXX", second[] = "/tmp/mok_assets_b_XXXXXX";
    ASSERT_NE(mkdtemp(first), nullptr);
    ASSERT_NE(mkdtemp(second), nullptr);
    for (const char *folder : {first, second})
        ASSERT_EQ(
            system((std::string(MOK_ASSET_MAKER) + " " + folder + "/mok_datos " + folder + "/icons")
                       .c_str()),
            0);
    std::string data_a = std::string(first) + "/mok_datos",
                data_b = std::string(second) + "/mok_datos";
    std::vector<std::string> expected(MADE, MADE + sizeof MADE / sizeof MADE[0]);
    EXPECT_EQ(listing(data_a.c_str()), expected);
    for (const char *name : MADE) {
        std::vector<char> a = contents(data_a + "/" + name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == contents(data_b + "/" + name)) << name;
        // The build's own copy came from the same maker.
        EXPECT_TRUE(a == contents(asset(name))) << name;
    }
    for (int n : ICON_SIZES) {
        std::vector<char> a = contents(icon_path(std::string(first) + "/icons", n));
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_TRUE(a == contents(icon_path(std::string(second) + "/icons", n))) << n;
        EXPECT_TRUE(a == contents(icon_path(test_build_path("icons"), n))) << n;
    }
    EXPECT_EQ(system((std::string("rm -rf ") + first + " " + second).c_str()), 0);
}

TEST(AssetMaker, FailsWithoutAWritableFolder) {
    char folder[] = "/tmp/mok_assets_c_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string maker = MOK_ASSET_MAKER, here = folder;
    for (const std::string &arguments :
         {" /proc/no_such_place " + here + "/icons", " " + here + "/data /proc/no_such_place",
          " " + here + "/data", std::string()})
        EXPECT_NE(system((maker + arguments + " 2>/dev/null").c_str()), 0) << arguments;
    EXPECT_EQ(system(("rm -rf " + here).c_str()), 0);
}
