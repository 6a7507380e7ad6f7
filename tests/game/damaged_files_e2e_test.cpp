// Damaged and missing files, end to end. A file without which there is no
// game stops it with a box naming the file and why, and a non-zero status,
// before a broken level can start; a file play can go without is told in one
// line and the game plays on.
#include "tests/game/e2e_game.h"
#include "tools/asset_maker/image_files.h"

namespace {

struct Essential {
    std::string name;
    const char *file; // null: the whole asset folder is missing
    const char *damage;
    std::string told; // what standard error says, after the box's caption
};

// Every essential file in every damage, and the cases beside them.
std::vector<Essential> essential_cases(void) {
    const char *const files[] = {
        "mapa1_color.jpg",      "mapa1_sombras.jpg",  "mapa1_pared.jpg", "mapa1_alfa.jpg",
        "mapa1_pared_alfa.jpg", "mapa1_colision.jpg", "celula0.png",     "mok.ttf",
    };
    const std::string no_font = " is not a font the game can use (";
    std::vector<Essential> cases;
    for (const char *file : files) {
        bool font = std::string(file) == "mok.ttf";
        std::string base = std::string(file).substr(0, std::string(file).find('.'));
        const char *format = strstr(file, ".png") ? "PNG" : "JPEG";
        cases.push_back({base + "_truncated", file, "truncated",
                         font ? no_font
                              : std::string(" is cut short (the ") + format +
                                    " picture stops before its end)."});
        cases.push_back({base + "_empty", file, "empty", " is empty."});
        // Neither kind of picture: only the decoder, once the window is open, can tell.
        cases.push_back(
            {base + "_wrong_format", file, "wrong",
             font ? no_font : " could not be read as a picture (Unsupported image format)."});
    }
    cases.push_back({"celula0_one_pixel", "celula0.png", "one pixel",
                     " is too small: 1 by 1 pixels, where a cell needs 8 by 8."});
    cases.push_back({"no_asset_folder", nullptr, "", "The game's data was not found."});
    return cases;
}

class EssentialFile : public GameEndToEnd, public ::testing::WithParamInterface<Essential> {};

TEST_P(EssentialFile, StopsTheGameWithABoxNamingItAndWhy) {
    const Essential &c = GetParam();
    Game game(c.file ? "" : "none");
    if (c.file && std::string(c.damage) == "one pixel") {
        const uint8_t white[4] = {255, 255, 255, 255};
        std::string path = game.dir + "/mok_datos/" + c.file;
        unlink(path.c_str());
        ASSERT_EQ(imgfile_write_png(path.c_str(), white, 1, 1), 1);
    } else if (c.file) {
        game.damage(c.file, c.damage);
    }
    if (!c.file) {
        // A program with no data beside it either, as a copy moved on its own.
        std::string program = game.dir + "/bin/mok";
        ASSERT_EQ(shell("mkdir '" + game.dir + "/bin' && cp '" + game.program + "' '" + program +
                        "' && echo copied"),
                  "copied\n");
        game.program = program;
    }
    game.stdin_pipe = true;
    game.start({});
    std::string box = game.wait_window("^Mok$");
    ASSERT_FALSE(box.empty()) << "no box; " << game.errors();
    game.window = box;
    // Dark letters on the light paper (a window not drawn yet is all dark).
    auto ink = [](const Uint8 *p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; };
    auto paper = [](const Uint8 *p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    auto text_shown = [&](const Shot &s) {
        return count_pixels(s, 16, 16, s.w - 16, s.h - 60, paper) > 5000 &&
               count_pixels(s, 16, 16, s.w - 16, s.h - 60, ink) > 200;
    };
    Shot box_shot = game.shot_when(text_shown);
    EXPECT_EQ(box_shot.w, 480);
    EXPECT_TRUE(text_shown(box_shot)) << "the box shows its text";
    game.keys("Return");
    EXPECT_EQ(game.exit_code(), 1) << game.errors();
    std::string err = game.errors();
    std::string told = c.file ? "The game cannot start: its file " : "";
    EXPECT_NE(err.find("Mok\n" + told), std::string::npos) << err;
    if (c.file) told += std::string("mok_datos/") + c.file; // found in the working folder
    EXPECT_NE(err.find(told + c.told), std::string::npos) << err;
    EXPECT_EQ(shell("xdotool search --name '^Mok' 2>/dev/null"), "") << "no window left";
}

INSTANTIATE_TEST_SUITE_P(Files, EssentialFile, ::testing::ValuesIn(essential_cases()),
                         [](const auto &info) { return info.param.name; });

// Level pictures the game would show wrongly, made from the build's own with
// ImageMagick: each is told in the notice box before the window opens, and
// once it is closed the game plays with them as they are.
struct Misfit {
    const char *name;
    std::vector<const char *> files;
    const char *options; // what convert does to each
    const char *format;  // what convert writes
    const char *told;    // what follows each file's name
};

const Misfit misfits[] = {
    {"level_at_half_size",
     {"mapa1_color.jpg", "mapa1_sombras.jpg", "mapa1_pared.jpg", "mapa1_alfa.jpg",
      "mapa1_pared_alfa.jpg", "mapa1_colision.jpg"},
     "-resize 50%",
     "jpg",
     " is 1024 by 2048 pixels where the level needs 2048 by 4096.\n"},
    {"collision_map_at_half_size",
     {"mapa1_colision.jpg"},
     "-resize 50%",
     "jpg",
     " is 1024 by 2048 pixels where the level needs 2048 by 4096.\n"},
    {"greyscale_png_mask",
     {"mapa1_alfa.jpg"},
     "-colorspace Gray -define png:color-type=0",
     "png",
     " has greyscale pixels of 1 byte where a mask needs 24-bit colour ones.\n"},
    {"cmyk_jpeg_mask",
     {"mapa1_pared_alfa.jpg"},
     "-colorspace CMYK",
     "jpg",
     " has CMYK pixels of 4 bytes where a mask needs 24-bit colour ones.\n"},
};

class MisfitPictures : public GameEndToEnd, public ::testing::WithParamInterface<Misfit> {};

TEST_P(MisfitPictures, AreToldInTheBoxAndTheGamePlaysWithThem) {
    const Misfit &c = GetParam();
    Game game("");
    for (const char *file : c.files) {
        std::string path = game.dir + "/mok_datos/" + file;
        unlink(path.c_str());
        ASSERT_EQ(shell("convert '" + build_dir() + "/mok_datos/" + file + "' " + c.options + " '" +
                        c.format + ":" + path + "' && echo made"),
                  "made\n")
            << file;
    }
    write_text(game.dir + "/mok.ini", SETTINGS_CARD_SEEN);
    game.start({});
    std::string box = game.wait_window("^Aviso$");
    ASSERT_FALSE(box.empty()) << "no box; " << game.errors();
    std::string err = game.errors();
    for (const char *file : c.files)
        EXPECT_NE(err.find(std::string("\nmok_datos/") + file + c.told), std::string::npos) << err;
    game.window = box;
    auto paper = [](const Uint8 *p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    Shot box_shot = game.shot_when(
        [&](const Shot &s) { return count_pixels(s, 0, 0, s.w, s.h, paper) > 5000; });
    EXPECT_EQ(box_shot.w, 480);
    game.keys("Return");
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(Pictures, MisfitPictures, ::testing::ValuesIn(misfits),
                         [](const auto &info) { return std::string(info.param.name); });

struct Optional {
    const char *name;
    const char *file;
    const char *damage;
};

class OptionalFile : public GameEndToEnd, public ::testing::WithParamInterface<Optional> {};

TEST_P(OptionalFile, IsToldInOneLineAndTheGamePlays) {
    const Optional &c = GetParam();
    Game game("");
    game.damage(c.file, c.damage);
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    std::string err = game.errors();
    std::string line = std::string("mok: mok_datos/") + c.file + " could not be loaded (";
    size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "told once: " << err;
    EXPECT_EQ(err.find("The game cannot start"), std::string::npos) << err;
}

// One of each kind, in the damages each kind can be told by: a cut JPEG still
// decodes (grey below the cut) and a cut Ogg file still plays its start.
const Optional optional_cases[] = {
    {"music", "musica.ogg", "empty"},           {"sound", "sonido_fusion2.ogg", "missing"},
    {"background", "mapa1_fondo.jpg", "wrong"}, {"logo", "logo.png", "truncated"},
    {"alga", "alga1.png", "truncated"},         {"cell_picture", "celula3.png", "empty"},
};

INSTANTIATE_TEST_SUITE_P(Files, OptionalFile, ::testing::ValuesIn(optional_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
