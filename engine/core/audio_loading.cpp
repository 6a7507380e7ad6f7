#include "engine/core/audio_loading.h"

#include "engine/core/quit_request.h"
#include "engine/core/work_ahead.h"

#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorbis/vorbisfile.h>

enum {
    AUDIO_ERROR_SIZE = 200,
    // Bytes of samples before the first growth, when the headers give no total.
    AUDIO_FIRST_BLOCK = 1 << 20,
    AUDIO_SPILL = 4096, // bytes decoded past a full block, to see whether more come
};

// What the work on a file came to.
enum {
    AUDIO_FAILED = 1,    // error says why
    AUDIO_DECODED,       // a sound's samples, 16-bit little-endian at rate and channels
    AUDIO_FOR_THE_MIXER, // a sound that is not Ogg Vorbis: the mixer's own loader takes it
    AUDIO_READ,          // the music file's bytes
    AUDIO_STREAMED,      // music too large to read ahead: played from its file
};

// The work on one file, done ahead on a worker or by the loader itself.
typedef struct AudioAhead {
    char *path; // copied
    int music;  // read whole, not decoded
    int ticket; // its job (work_ahead); 0 for a free entry or work done now
    // Written by the worker before the job counts as done.
    int outcome;
    Uint8 *bytes; // the samples or the file; malloc, as the mixer frees a chunk's
    long size;
    int rate, channels;
    char error[AUDIO_ERROR_SIZE];
} AudioAhead;

// Written by the main thread only, but for each entry's results, which its
// worker writes before the job counts as done.
static AudioAhead audio_ahead[AUDIO_AHEAD_CAPACITY];

__attribute__((format(printf, 2, 3))) static void audio_fail(AudioAhead *a, const char *format,
                                                             ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(a->error, sizeof a->error, format, args);
    va_end(args);
    free(a->bytes);
    a->bytes = nullptr;
    a->size = 0;
    a->outcome = AUDIO_FAILED;
}

// The decoder reads through the file's quit reader.
static size_t audio_ogg_read(void *bytes, size_t size, size_t count, void *reader) {
    if (size == 0 || count == 0 || size > INT_MAX || count > INT_MAX / size) return 0;
    int n = SDL_RWread((SDL_RWops *)reader, bytes, (int)size, (int)count);
    if (n >= 0) return (size_t)n;
    errno = EIO; // a failed read, told apart from the file's end
    return 0;
}

static int audio_ogg_seek(void *reader, ogg_int64_t offset, int whence) {
    if (offset < INT_MIN || offset > INT_MAX) return -1;
    return SDL_RWseek((SDL_RWops *)reader, (int)offset, whence) < 0 ? -1 : 0;
}

static long audio_ogg_tell(void *reader) {
    return SDL_RWtell((SDL_RWops *)reader);
}

// The reader is closed by whoever opened it.
static const ov_callbacks AUDIO_OGG_CALLBACKS = {audio_ogg_read, audio_ogg_seek, nullptr,
                                                 audio_ogg_tell};

// Refuses bytes beyond what a sound may take. 1 when they fit.
static int audio_fits(AudioAhead *a, double bytes) {
    if (bytes <= (double)AUDIO_SOUND_LIMIT) return 1;
    audio_fail(a, "it would take %.0f MB once decoded, more than the %d MB a sound may take",
               bytes / (1 << 20), AUDIO_SOUND_LIMIT >> 20);
    return 0;
}

// Decodes every sample, up to the first damaged part (what comes before it
// plays, as a cut file's start does) or a link of the file in another
// format, and refuses more than a sound may take. frames is what the
// headers declare, 0 when they do not say.
static void audio_decode_samples(AudioAhead *a, OggVorbis_File *vorbis, double frames) {
    long capacity = frames > 0 ? (long)frames * a->channels * AUDIO_SAMPLE_BYTES : 0;
    if (capacity <= 0) capacity = AUDIO_FIRST_BLOCK;
    a->bytes = (Uint8 *)malloc((size_t)capacity);
    for (;;) {
        if (!a->bytes) {
            audio_fail(a, "there is no memory for it");
            return;
        }
        // A full block takes the next samples aside, and grows only when
        // there are any: the headers may say less than the file holds.
        char spill[AUDIO_SPILL];
        long room = capacity - a->size < INT_MAX ? capacity - a->size : INT_MAX;
        char *into = room > 0 ? (char *)a->bytes + a->size : spill;
        int section = 0;
        long n = ov_read(vorbis, into, room > 0 ? (int)room : (int)sizeof spill, 0,
                         AUDIO_SAMPLE_BYTES, 1, &section);
        const vorbis_info *info = n > 0 ? ov_info(vorbis, section) : nullptr;
        if (!info || info->channels != a->channels || info->rate != a->rate) break;
        if (into == spill) {
            if (!audio_fits(a, (double)a->size + n)) return;
            capacity = capacity * 2 > AUDIO_SOUND_LIMIT ? (long)AUDIO_SOUND_LIMIT : capacity * 2;
            Uint8 *grown = (Uint8 *)realloc(a->bytes, (size_t)capacity);
            if (!grown) free(a->bytes);
            a->bytes = grown;
            if (grown) memcpy(grown + a->size, spill, (size_t)n);
        }
        a->size += n;
    }
    a->outcome = AUDIO_DECODED;
}

// A sound's samples, after its headers say it fits; on a worker or not.
static void audio_decode(AudioAhead *a) {
    SDL_RWops *reader = eng_quit_reader(a->path);
    if (!reader) {
        audio_fail(a, "%s", SDL_GetError());
        return;
    }
    OggVorbis_File vorbis;
    if (ov_open_callbacks(reader, &vorbis, nullptr, 0, AUDIO_OGG_CALLBACKS) != 0) {
        a->outcome = AUDIO_FOR_THE_MIXER; // or a damaged Ogg Vorbis file, which it refuses
    } else {
        const vorbis_info *info = ov_info(&vorbis, -1);
        double frames = (double)ov_pcm_total(&vorbis, -1); // every link; negative when unknown
        a->rate = info->rate;
        a->channels = info->channels;
        // As decoded, and as the mixer holds it once converted.
        double decoded = frames * a->channels * (int)AUDIO_SAMPLE_BYTES;
        double held =
            frames * (int)AUDIO_RATE / a->rate * (int)AUDIO_CHANNELS * (int)AUDIO_SAMPLE_BYTES;
        if (audio_fits(a, decoded > held ? decoded : held))
            audio_decode_samples(a, &vorbis, frames > 0 ? frames : 0);
        ov_clear(&vorbis);
    }
    SDL_RWclose(reader);
    // The reads failed from the request on: what was decoded is cut short.
    if (eng_quit_requested()) audio_fail(a, "the game is quitting");
}

// The music file's bytes, or the word that it is too large to read ahead.
static void audio_read_music(AudioAhead *a) {
    SDL_RWops *reader = eng_quit_reader(a->path);
    if (!reader) {
        audio_fail(a, "%s", SDL_GetError());
        return;
    }
    long size = SDL_RWseek(reader, 0, RW_SEEK_END);
    if (size > AUDIO_MUSIC_LIMIT) {
        a->outcome = AUDIO_STREAMED;
    } else {
        a->bytes = size >= 0 ? (Uint8 *)malloc(size > 0 ? (size_t)size : 1) : nullptr;
        if (a->bytes && SDL_RWseek(reader, 0, RW_SEEK_SET) == 0 &&
            SDL_RWread(reader, a->bytes, 1, (int)size) == (int)size) {
            a->size = size;
            a->outcome = AUDIO_READ;
        } else {
            audio_fail(a, "it cannot be read whole (%s)", SDL_GetError());
        }
    }
    SDL_RWclose(reader);
}

static void audio_run(void *job) {
    AudioAhead *a = (AudioAhead *)job;
    if (a->music)
        audio_read_music(a);
    else
        audio_decode(a);
}

// Frees an entry's results and path and marks it free.
static void audio_drop(void *job) {
    AudioAhead *a = (AudioAhead *)job;
    free(a->bytes);
    free(a->path);
    *a = {};
}

static int audio_queue(const char *path, int music) {
    AudioAhead *a = nullptr;
    for (int k = 0; k < AUDIO_AHEAD_CAPACITY && !a; k++)
        if (!audio_ahead[k].ticket) a = &audio_ahead[k];
    if (!path || !a) return 0;
    *a = {};
    a->music = music;
    a->path = strdup(path);
    if (a->path) a->ticket = work_queue(audio_run, audio_drop, a);
    if (!a->ticket) audio_drop(a);
    return a->ticket != 0;
}

int audio_sound_ahead(const char *path) {
    return audio_queue(path, 0);
}

int audio_music_ahead(const char *path) {
    return audio_queue(path, 1);
}

// The work on path: its earliest job, waited for while the loading screen
// ticks, or else the work done now in the entry now. Drop it with audio_drop.
static AudioAhead *audio_take(const char *path, int music, AudioAhead *now) {
    AudioAhead *found = nullptr;
    for (AudioAhead &a : audio_ahead)
        if (a.ticket && a.music == music && strcmp(a.path, path) == 0 &&
            (!found || a.ticket < found->ticket))
            found = &a;
    if (found && work_wait(found->ticket)) return found;
    *now = {};
    now->music = music;
    now->path = strdup(path);
    if (now->path)
        audio_run(now);
    else
        audio_fail(now, "there is no memory for it");
    return now;
}

// The decoded samples as a chunk in the mixer's format (rate, format,
// channels), which then owns them; null when they cannot be.
static Mix_Chunk *audio_chunk(AudioAhead *a, int rate, Uint16 format, int channels) {
    SDL_AudioCVT convert;
    if (SDL_BuildAudioCVT(&convert, AUDIO_S16LSB, (Uint8)a->channels, a->rate, format,
                          (Uint8)channels, rate) < 0) {
        audio_fail(a, "the sound's format cannot be played (%s)", SDL_GetError());
        return nullptr;
    }
    if (!audio_fits(a, a->size * convert.len_ratio)) return nullptr;
    if (convert.needed) {
        Uint8 *room = (Uint8 *)realloc(a->bytes, (size_t)a->size * convert.len_mult + 1);
        if (!room) {
            audio_fail(a, "there is no memory for it");
            return nullptr;
        }
        a->bytes = convert.buf = room;
        convert.len = (int)a->size;
        if (SDL_ConvertAudio(&convert) < 0) {
            audio_fail(a, "the sound's format cannot be played (%s)", SDL_GetError());
            return nullptr;
        }
        a->size = convert.len_cvt;
    }
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(a->bytes, (Uint32)a->size);
    if (!chunk) {
        audio_fail(a, "%s", SDL_GetError());
        return nullptr;
    }
    chunk->allocated = 1; // freeing the chunk frees its samples
    a->bytes = nullptr;
    return chunk;
}

// A sound that is not Ogg Vorbis, through the mixer's own loader, as before;
// a file larger than a sound may take is not read.
static Mix_Chunk *audio_mixer_sound(AudioAhead *a) {
    SDL_RWops *reader = eng_quit_reader(a->path);
    int size = reader ? SDL_RWseek(reader, 0, RW_SEEK_END) : -1;
    if (!reader || size < 0 || SDL_RWseek(reader, 0, RW_SEEK_SET) != 0) {
        audio_fail(a, "%s", SDL_GetError());
    } else if (audio_fits(a, size)) {
        Mix_Chunk *chunk = Mix_LoadWAV_RW(reader, 1); // closes the reader
        reader = nullptr;
        if (chunk && audio_fits(a, chunk->alen)) return chunk;
        if (!chunk) audio_fail(a, "%s", SDL_GetError());
        Mix_FreeChunk(chunk);
    }
    if (reader) SDL_RWclose(reader);
    return nullptr;
}

// Once the game is quitting, nothing more is handed over. 1 when quitting.
static int audio_refused_for_quit(void) {
    if (!eng_quit_requested()) return 0;
    SDL_SetError("the game is quitting");
    return 1;
}

Mix_Chunk *audio_load_sound(const char *path) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!path || audio_refused_for_quit()) return nullptr;
    if (!Mix_QuerySpec(&rate, &format, &channels)) {
        SDL_SetError("the sound is not open");
        return nullptr;
    }
    AudioAhead now;
    AudioAhead *a = audio_take(path, 0, &now);
    Mix_Chunk *chunk = a->outcome == AUDIO_DECODED         ? audio_chunk(a, rate, format, channels)
                       : a->outcome == AUDIO_FOR_THE_MIXER ? audio_mixer_sound(a)
                                                           : nullptr;
    if (!chunk) SDL_SetError("%s", a->error);
    audio_drop(a);
    return chunk;
}

// A reader over the music's bytes or its file, for the mixer, which keeps it
// while the music lives and closes it when the music is freed.
typedef struct AudioSource {
    SDL_RWops *file; // the file's quit reader, or null for the bytes
    Uint8 *bytes;
    long size, at;
    int *closed; // set on closing, while the opener looks
} AudioSource;

static AudioSource *audio_source(SDL_RWops *reader) {
    return (AudioSource *)reader->hidden.unknown.data1;
}

static int audio_source_read(SDL_RWops *reader, void *bytes, int size, int count) {
    AudioSource *s = audio_source(reader);
    if (s->file) return SDL_RWread(s->file, bytes, size, count);
    if (size <= 0 || count <= 0) return 0;
    long whole = (s->size - s->at) / size;
    int n = whole < count ? (int)whole : count;
    memcpy(bytes, s->bytes + s->at, (size_t)n * (size_t)size);
    s->at += (long)n * size;
    return n;
}

static int audio_source_seek(SDL_RWops *reader, int offset, int whence) {
    AudioSource *s = audio_source(reader);
    if (s->file) return SDL_RWseek(s->file, offset, whence);
    long to = offset + (whence == RW_SEEK_CUR ? s->at : whence == RW_SEEK_END ? s->size : 0);
    if (to < 0 || to > s->size) {
        SDL_SetError("a seek outside the music");
        return -1;
    }
    s->at = to;
    return (int)to;
}

static int audio_source_write(SDL_RWops *, const void *, int, int) {
    SDL_SetError("the music is only read");
    return -1;
}

static int audio_source_close(SDL_RWops *reader) {
    AudioSource *s = audio_source(reader);
    if (s->file) SDL_RWclose(s->file);
    if (s->closed) *s->closed = 1;
    free(s->bytes);
    free(s);
    SDL_FreeRW(reader);
    return 0;
}

// A reader for the mixer over the entry's bytes, which it takes, or over
// its file when the music is streamed. Null after audio_fail.
static SDL_RWops *audio_source_open(AudioAhead *a) {
    AudioSource *source = (AudioSource *)calloc(1, sizeof *source);
    SDL_RWops *reader = source ? SDL_AllocRW() : nullptr;
    if (reader && a->outcome == AUDIO_STREAMED) source->file = eng_quit_reader(a->path);
    if (!reader || (a->outcome == AUDIO_STREAMED && !source->file)) {
        audio_fail(a, "%s", reader ? SDL_GetError() : "there is no memory for it");
        free(source);
        if (reader) SDL_FreeRW(reader);
        return nullptr;
    }
    source->bytes = a->bytes;
    source->size = a->size;
    a->bytes = nullptr;
    reader->hidden.unknown.data1 = source;
    reader->read = audio_source_read;
    reader->seek = audio_source_seek;
    reader->write = audio_source_write;
    reader->close = audio_source_close;
    return reader;
}

Mix_Music *audio_load_music(const char *path) {
    if (!path || audio_refused_for_quit()) return nullptr;
    AudioAhead now;
    AudioAhead *a = audio_take(path, 1, &now);
    SDL_RWops *reader = a->outcome == AUDIO_FAILED ? nullptr : audio_source_open(a);
    Mix_Music *music = nullptr;
    if (reader) {
        // The mixer closes the reader when one of its decoders fails, but not
        // when it finds no music it knows.
        int closed = 0;
        audio_source(reader)->closed = &closed;
        music = Mix_LoadMUSType_RW(reader, MUS_NONE, 1);
        if (!music) audio_fail(a, "%s", SDL_GetError());
        if (!closed && music) audio_source(reader)->closed = nullptr;
        if (!closed && !music) SDL_RWclose(reader);
    }
    if (!music) SDL_SetError("%s", a->error);
    audio_drop(a);
    return music;
}
