// The music as composed, read from the maker's own notes: a scale that moves
// by steps, a tune drawn from it, and no tune note rubbing a semitone against
// the harmony under it.
#include "tools/asset_maker/music.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

int pitch_class(int midi) {
    return (midi % 12 + 12) % 12;
}

} // namespace

TEST(MusicScale, EveryStepIsASemitoneOrTwoAndOctavesRepeat) {
    for (int degree = -14; degree < 21; degree++) {
        int step = music_scale_note(degree + 1) - music_scale_note(degree);
        EXPECT_TRUE(step == 1 || step == 2) << "degree " << degree << ": " << step;
        EXPECT_EQ(music_scale_note(degree + 7), music_scale_note(degree) + 12) << degree;
    }
}

TEST(MusicScore, TheTuneKeepsToTheScaleAndNeverRubsAgainstTheHarmony) {
    std::set<int> scale;
    for (int degree = 0; degree < 7; degree++)
        scale.insert(pitch_class(music_scale_note(degree)));
    std::vector<MusicNote> notes = music_compose();
    int tune = 0;
    for (const MusicNote &lead : notes) {
        if (lead.instrument != MUSIC_LEAD) continue;
        tune++;
        EXPECT_TRUE(scale.count(pitch_class(lead.midi))) << lead.midi << " at " << lead.start;
        // The pads and bass written under the note. A note they hold
        // themselves is a chord tone; any other must keep a whole tone clear
        // of every one of them.
        std::set<int> under;
        for (const MusicNote &n : notes)
            if ((n.instrument == MUSIC_PAD || n.instrument == MUSIC_BASS) &&
                n.start < lead.start + lead.length && lead.start < n.start + n.length)
                under.insert(pitch_class(n.midi));
        ASSERT_FALSE(under.empty()) << "no harmony at " << lead.start;
        if (under.count(pitch_class(lead.midi))) continue;
        for (int tone : under) {
            int interval = pitch_class(lead.midi - tone);
            EXPECT_TRUE(interval != 1 && interval != 11)
                << lead.midi << " at " << lead.start << " against pitch class " << tone;
        }
    }
    EXPECT_GT(tune, 20);
}
