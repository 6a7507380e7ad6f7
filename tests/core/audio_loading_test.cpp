// Sounds and music made ready ahead: the samples the mixer would make of
// each file, taken ahead or now; a sound too large refused from its
// headers; damaged files refused with the mixer's own reason; the music
// played from its bytes, or a huge one from its file.
#include "engine/core/audio_loading.h"

#include "engine/core/work_ahead.h"
#include "tests/support/ogg_pages.h"
#include "tests/support/test_files.h"
#include "tools/asset_maker/ogg_file.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The test's sound files, made once for the program in a folder of its own.
struct SoundFiles {
    std::string folder;
    std::string path(const char *name) const { return folder + "/" + name; }
};

// A second of sound, a falling tone over a little noise, at the given rate.
bool write_tone(const std::string &path, int channels, int rate, double seconds) {
    long frames = (long)(rate * seconds);
    std::vector<float> samples((size_t)frames * channels);
    unsigned noise = 12345;
    for (long f = 0; f < frames; f++)
        for (int c = 0; c < channels; c++) {
            noise = noise * 1103515245u + 12345u;
            samples[(size_t)f * channels + c] =
                0.4f * sinf((float)f * (0.05f - 0.00001f * (float)f) + (float)c) +
                0.05f * ((float)(noise >> 16 & 0x7FFF) / 16384.0f - 1.0f);
        }
    return oggfile_write(path.c_str(), samples.data(), frames, channels, rate, 0.3f, 7) == 1;
}

// A 16-bit PCM WAV file declaring data_bytes of samples; its data is left
// as zeros (a sparse file) past what is written.
bool write_wav(const std::string &path, uint32_t data_bytes, int channels, int rate) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    auto put = [&](uint32_t value, int bytes) {
        for (int k = 0; k < bytes; k++)
            fputc((int)(value >> 8 * k & 0xFF), file);
    };
    fputs("RIFF", file);
    put(36 + data_bytes, 4);
    fputs("WAVEfmt ", file);
    put(16, 4);
    put(1, 2);
    put((uint32_t)channels, 2);
    put((uint32_t)rate, 4);
    put((uint32_t)(rate * channels * 2), 4);
    put((uint32_t)(channels * 2), 2);
    put(16, 2);
    fputs("data", file);
    put(data_bytes, 4);
    for (uint32_t k = 0; k < 4000 && k < data_bytes; k++)
        fputc((int)(k * 37 & 0xFF), file);
    bool ok = fflush(file) == 0 && ftruncate(fileno(file), 44 + (off_t)data_bytes) == 0;
    return fclose(file) == 0 && ok;
}

const SoundFiles &sound_files(void) {
    static SoundFiles files;
    if (!files.folder.empty()) return files;
    char folder[] = "/tmp/mok_audio_XXXXXX";
    files.folder = mkdtemp(folder) ? folder : "/tmp";
    write_tone(files.path("stereo.ogg"), 2, 44100, 1.5);
    write_tone(files.path("mono.ogg"), 1, 22050, 1.0);
    write_tone(files.path("second.ogg"), 2, 44100, 1.0);
    OggBytes stereo = file_bytes(files.path("stereo.ogg"));
    write_bytes(files.path("chained.ogg"), ogg_chain(stereo, 3));
    write_bytes(files.path("cut.ogg"),
                OggBytes(stereo.begin(), stereo.begin() + stereo.size() / 2));
    OggBytes lying = stereo;
    ogg_declare_frames(lying, 3600LL * 44100);
    write_bytes(files.path("declares_an_hour.ogg"), lying);
    // 400 s: a little more than the 380 s of stereo that make 64 MB.
    write_bytes(files.path("long.ogg"), ogg_chain(file_bytes(files.path("second.ogg")), 400));
    write_wav(files.path("sound.wav"), 8000, 1, 22050);
    write_wav(files.path("huge.wav"), 70u << 20, 2, 44100);
    write_bytes(files.path("empty.ogg"), {});
    write_bytes(files.path("text.ogg"), OggBytes(20, 'x'));
    return files;
}

class AudioLoading : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sound_files();
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(AUDIO_RATE, AUDIO_S16LSB, AUDIO_CHANNELS, 1024), 0)
            << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_Quit();
        system(("rm -rf '" + sound_files().folder + "'").c_str());
    }
    void TearDown() override { work_finish(); }
};

// The mixer's own loader, as the game loaded every sound before.
Mix_Chunk *mixer_chunk(const std::string &path) {
    return Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
}

TEST_F(AudioLoading, TakesTheSamplesTheMixerWouldMakeAheadOrNow) {
    const char *const names[] = {"stereo.ogg", "mono.ogg", "chained.ogg", "sound.wav"};
    for (bool ahead : {true, false}) {
        // Queued in one order and taken in it, as start-up does.
        for (const char *name : names)
            if (ahead) {
                EXPECT_EQ(audio_sound_ahead(sound_files().path(name).c_str()), 1) << name;
            }
        for (const char *name : names) {
            std::string path = sound_files().path(name);
            Mix_Chunk *chunk = audio_load_sound(path.c_str());
            Mix_Chunk *mixer = mixer_chunk(path);
            ASSERT_NE(chunk, nullptr) << name << ": " << SDL_GetError();
            ASSERT_NE(mixer, nullptr) << name;
            EXPECT_GT(chunk->alen, 1000u) << name;
            EXPECT_EQ(chunk->alen, mixer->alen) << name;
            EXPECT_EQ(memcmp(chunk->abuf, mixer->abuf, std::min(chunk->alen, mixer->alen)), 0)
                << name << (ahead ? " ahead" : " now");
            EXPECT_EQ(chunk->volume, mixer->volume) << name;
            Mix_FreeChunk(chunk); // with its samples, which it owns
            Mix_FreeChunk(mixer);
        }
    }
}

// A file cut short plays the samples before the cut, as the mixer's own
// loader did (which padded the rest with whatever its memory held).
TEST_F(AudioLoading, AFileCutShortGivesItsStart) {
    Mix_Chunk *cut = audio_load_sound(sound_files().path("cut.ogg").c_str());
    Mix_Chunk *whole = audio_load_sound(sound_files().path("stereo.ogg").c_str());
    ASSERT_NE(cut, nullptr) << SDL_GetError();
    ASSERT_NE(whole, nullptr) << SDL_GetError();
    EXPECT_GT(cut->alen, whole->alen / 4);
    EXPECT_LT(cut->alen, whole->alen);
    EXPECT_EQ(memcmp(cut->abuf, whole->abuf, cut->alen), 0);
    Mix_FreeChunk(cut);
    Mix_FreeChunk(whole);
}

// A sound that would take more than 64 MB is refused from what its headers
// or its size say, before anything is decoded: here an hour declared by a
// second of sound, a real 400 s, and a huge sparse WAV file.
TEST_F(AudioLoading, ASoundTooLargeIsRefusedBeforeDecoding) {
    const struct {
        const char *name;
        const char *why;
    } cases[] = {
        {"declares_an_hour.ogg",
         "it would take 606 MB once decoded, more than the 64 MB a sound may take"},
        {"long.ogg", "it would take 67 MB once decoded, more than the 64 MB a sound may take"},
        {"huge.wav", "it would take 70 MB once decoded, more than the 64 MB a sound may take"},
    };
    for (bool ahead : {true, false})
        for (const auto &c : cases) {
            std::string path = sound_files().path(c.name);
            if (ahead) {
                ASSERT_EQ(audio_sound_ahead(path.c_str()), 1);
            }
            EXPECT_EQ(audio_load_sound(path.c_str()), nullptr) << c.name;
            EXPECT_STREQ(SDL_GetError(), c.why) << c.name;
        }
}

// Files that hold no sound are refused with the mixer's own reason, as before.
TEST_F(AudioLoading, FilesWithoutASoundAreRefusedWithTheMixersReason) {
    for (const char *name : {"empty.ogg", "text.ogg", "missing.ogg"}) {
        std::string path = sound_files().path(name);
        Mix_Chunk *mixer = mixer_chunk(path);
        std::string mixer_why = SDL_GetError();
        EXPECT_EQ(mixer, nullptr) << name;
        EXPECT_EQ(audio_sound_ahead(path.c_str()), 1);
        EXPECT_EQ(audio_load_sound(path.c_str()), nullptr) << name;
        if (std::string(name) != "missing.ogg") {
            EXPECT_EQ(SDL_GetError(), mixer_why) << name;
        } else {
            EXPECT_NE(std::string(SDL_GetError()).find(path), std::string::npos) << SDL_GetError();
        }
    }
}

// The files the process holds open on path.
int open_on(const std::string &path) {
    int count = 0;
    DIR *fds = opendir("/proc/self/fd");
    for (struct dirent *entry; fds && (entry = readdir(fds));) {
        char link[PATH_MAX] = "";
        std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
        count += n > 0 && std::string(link, (size_t)n) == path;
    }
    if (fds) closedir(fds);
    return count;
}

// The music plays from its bytes, read ahead or now, so nothing is read
// from the data folder during play; one larger than a music file may be
// read whole plays from its file, as every music did before.
TEST_F(AudioLoading, TheMusicPlaysFromItsBytesOrAHugeOneFromItsFile) {
    const struct {
        const char *name;
        Mix_MusicType type;
        int file_open;
    } cases[] = {{"stereo.ogg", MUS_OGG, 0}, {"huge.wav", MUS_WAV, 1}};
    for (bool ahead : {true, false})
        for (const auto &c : cases) {
            std::string path = sound_files().path(c.name);
            if (ahead) {
                ASSERT_EQ(audio_music_ahead(path.c_str()), 1);
            }
            Mix_Music *music = audio_load_music(path.c_str());
            ASSERT_NE(music, nullptr) << c.name << ": " << SDL_GetError();
            EXPECT_EQ(Mix_GetMusicType(music), c.type) << c.name;
            EXPECT_EQ(open_on(path), c.file_open) << c.name;
            EXPECT_EQ(Mix_PlayMusic(music, 1), 0) << c.name;
            SDL_Delay(50);
            Mix_HaltMusic();
            Mix_FreeMusic(music); // closes the file, or frees the bytes
            EXPECT_EQ(open_on(path), 0) << c.name;
        }
    // No music: refused with the mixer's reason, and nothing kept open.
    for (const char *name : {"empty.ogg", "text.ogg", "cut.ogg"}) {
        std::string path = sound_files().path(name);
        Mix_Music *music = audio_load_music(path.c_str());
        if (std::string(name) == "cut.ogg") { // a cut file still plays its start
            EXPECT_NE(music, nullptr) << SDL_GetError();
            Mix_FreeMusic(music);
            continue;
        }
        EXPECT_EQ(music, nullptr) << name;
        EXPECT_STRNE(SDL_GetError(), "") << name;
    }
}

TEST_F(AudioLoading, WithoutTheMixerNoSoundIsLoaded) {
    Mix_CloseAudio();
    std::string path = sound_files().path("stereo.ogg");
    EXPECT_EQ(audio_sound_ahead(path.c_str()), 1);
    EXPECT_EQ(audio_load_sound(path.c_str()), nullptr);
    EXPECT_STREQ(SDL_GetError(), "the sound is not open");
    ASSERT_EQ(Mix_OpenAudio(AUDIO_RATE, AUDIO_S16LSB, AUDIO_CHANNELS, 1024), 0) << Mix_GetError();
}

} // namespace
