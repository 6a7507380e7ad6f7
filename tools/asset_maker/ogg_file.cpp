/*
 * Encodes an interleaved float buffer as an Ogg Vorbis file with libvorbis and libogg.
 * oggfile_write sets up a VBR encoder, puts the three header packets on pages of their own, then
 * feeds samples in blocks of 1024 frames; after each block drain moves finished packets from the
 * encoder into the Ogg stream and write_pages writes out every complete page. A zero-frame write
 * marks the end, after which a last drain and a flush emit the remaining packets and the final
 * partial page. The serial number comes from the caller, so nothing random enters the file.
 */
#include "tools/asset_maker/ogg_file.h"

#include <stdio.h>
#include <vorbis/vorbisenc.h>

// Frames handed to the encoder per call; it only limits the size of each buffer request.
constexpr long OGG_BLOCK_FRAMES = 1024;

static int write_pages(FILE *file, ogg_stream_state *stream, int flush) {
    ogg_page page;
    // pageout yields only full pages, flush also forces out a partial one; a short write of header
    // or body stops with 0.
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (fwrite(page.header, 1, (size_t)page.header_len, file) != (size_t)page.header_len ||
            fwrite(page.body, 1, (size_t)page.body_len, file) != (size_t)page.body_len)
            return 0;
    }
    return 1;
}

// Takes every packet the encoder has ready into the stream and writes full pages.
static int drain(FILE *file, vorbis_dsp_state *dsp, vorbis_block *block, ogg_stream_state *stream) {
    int ok = 1;
    ogg_packet packet;
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        vorbis_analysis(block, 0);
        vorbis_bitrate_addblock(block);
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(stream, &packet);
            // Once a write fails ok stays 0 and the && skips further writes, while packets are
            // still taken so the encoder keeps emptying.
            ok = ok && write_pages(file, stream, 0);
        }
    }
    return ok;
}

int oggfile_write(const char *path, const float *samples, long frames, int channels, int rate,
                  float quality, int serial) {
    // Only mono or stereo is accepted; zero frames gives a file of headers and an end of stream.
    if (channels < 1 || channels > 2 || frames < 0) return 0;
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        fclose(file);
        return 0;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    // The headers go on pages of their own, as decoders expect.
    int ok = write_pages(file, &stream, 1);

    for (long done = 0; ok && done < frames; done += OGG_BLOCK_FRAMES) {
        long count = frames - done < OGG_BLOCK_FRAMES ? frames - done : OGG_BLOCK_FRAMES;
        float **buffer = vorbis_analysis_buffer(&dsp, (int)count);
        for (long i = 0; i < count; i++)
            for (int c = 0; c < channels; c++)
                buffer[c][i] = samples[(done + i) * channels + c];
        vorbis_analysis_wrote(&dsp, (int)count);
        ok = drain(file, &dsp, &block, &stream);
    }
    // The zero-frame write tells the encoder to finish its last blocks, which the following drain
    // collects.
    vorbis_analysis_wrote(&dsp, 0); // end of stream
    ok = ok && drain(file, &dsp, &block, &stream);
    ok = ok && write_pages(file, &stream, 1);

    // Every library state is cleared whether or not a write failed, and a failing fclose also
    // makes the result 0.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return fclose(file) == 0 && ok;
}
