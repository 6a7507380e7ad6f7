// Measures candidate goals for the player over whole sessions of the real
// level, without a window: a player scripted to follow the how-to-play card
// (with each goal's line added) plays every seed up to a time limit, and two
// players who ignore the card play the first two minutes. Prints a table per
// goal (steps and minutes to the goal, break-ups, largest size), a summary
// line each, what the card-ignoring players met by accident, and the CPU
// cost of the harness per simulated minute.
// Usage: goal_bench BUILD_DIR [SEEDS [MINUTES [FIRST_SEED [TRACE [RUNS]]]]]
// (20 seeds from 1, 30 minutes; TRACE 1 prints the scripted player's state
// every simulated minute; RUNS picks runs by letter, all of "fgcdmni" unless
// given: see ALL_RUNS).
#include "tests/cells/scripted_player.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

const double LIMIT_MINUTES = 25.0;   // a goal should be met within this in most sessions
const double ACCIDENT_MINUTES = 2.0; // and not by a player who ignores the card in this
// The runs, by letter: the scripted player feeding (card only, then keeping
// greyish), collecting colours, descending, growing then descending (card
// only, then keeping greyish), and the players who ignore the card.
const char RUN_FEEDS = 'f', RUN_FEEDS_GREYISH = 'g', RUN_COLLECTS = 'c', RUN_DESCENDS = 'd',
           RUN_GROWS_THEN_DESCENDS = 'm', RUN_GROWS_THEN_DESCENDS_GREYISH = 'n', RUN_IGNORING = 'i';
const char *const ALL_RUNS = "fgcdmni";
const int GROW_THEN_DESCEND_SIZES[] = {20, 30}; // the sizes the combined goals ask for first
const int GROW_THEN_DESCEND_COUNT =
    sizeof GROW_THEN_DESCEND_SIZES / sizeof GROW_THEN_DESCEND_SIZES[0];

// One goal's outcome over one session.
struct Outcome {
    int step; // GOAL_NOT_MET when not met in the time given
    int breakups;
    float largest;
};

struct GoalColumn {
    std::string name;
    std::vector<Outcome> runs;
};

double minutes_of(int steps) {
    return steps / SESSION_STEPS_PER_MINUTE;
}

double cpu_seconds(void) {
    return (double)clock() / CLOCKS_PER_SEC;
}

Session session;
ScriptedPlayer script;
IgnoringPlayer ignoring;
// CPU time and steps of the scripted player's sessions [0] and of the
// card-ignoring players' [1], which cost the cell step alone.
long steps_played[2] = {0, 0};
double cpu_spent[2] = {0.0, 0.0};

void trace_line(const Session *s, const ScriptedPlayer *sp) {
    const CellRecord *p = cell_record(s->player), *l = cell_record(s->leader);
    float x, y, lx, ly;
    session_centre(p, &x, &y);
    session_centre(l, &lx, &ly);
    printf("  min %5.1f  at (%6.3f, %6.3f) size %5.1f  rgb %.2f %.2f %.2f  %s  target %3d  "
           "colours %d/%d  breakups %d  leader %5.1f at (%6.3f, %6.3f)\n",
           minutes_of(s->step), x, y, p->size * 1000.0f, p->red, p->green, p->blue,
           cell_greyish(p) ? "grey" : "col ", sp->target,
           goal_bit_count(s->log.colours_fused & s->log.colours_present),
           goal_bit_count(s->log.colours_present), s->log.breakups, l->size * 1000.0f, lx, ly);
}

// Whether the scripted player's own goal is met: the session may stop.
int own_goal_met(const Session *s, PlayerKind kind, int grow_to) {
    const GoalLog *g = &s->log;
    switch (kind) {
    case PLAYER_FEEDS:
        return g->size_step[GOAL_SIZE_COUNT - 1] != GOAL_NOT_MET &&
               g->outgrew_leader_step != GOAL_NOT_MET;
    case PLAYER_DESCENDS:
        return g->depth_step[GOAL_DEPTH_COUNT - 1] != GOAL_NOT_MET;
    case PLAYER_COLLECTS:
        return g->all_colours_step != GOAL_NOT_MET;
    case PLAYER_GROWS_THEN_DESCENDS:
        for (int k = 0; k < GOAL_SIZE_COUNT; k++)
            if (GOAL_SIZES[k] == grow_to)
                return g->depth_at_size_step[GOAL_DEPTH_COUNT - 1][k] != GOAL_NOT_MET;
        return 1;
    }
    return 1;
}

int play_scripted(const char *map, unsigned seed, PlayerKind kind, int grow_to, int keeps_grey,
                  int max_steps, int trace) {
    if (!session_start(&session, map, seed)) return 0;
    script_start(&script, &session, kind, grow_to, keeps_grey, seed);
    double start = cpu_seconds();
    while (session.step < max_steps && !own_goal_met(&session, kind, grow_to)) {
        Keys k = script_keys(&script, &session);
        session_step(&session, k.up, k.down, k.left, k.right);
        if (trace && session.step % (int)SESSION_STEPS_PER_MINUTE == 0)
            trace_line(&session, &script);
    }
    cpu_spent[0] += cpu_seconds() - start;
    steps_played[0] += session.step;
    return 1;
}

int play_ignoring(const char *map, unsigned seed, IgnoringKind kind, int max_steps) {
    if (!session_start(&session, map, seed)) return 0;
    ignoring_start(&ignoring, kind, seed);
    double start = cpu_seconds();
    while (session.step < max_steps) {
        Keys k = ignoring_keys(&ignoring);
        session_step(&session, k.up, k.down, k.left, k.right);
    }
    cpu_spent[1] += cpu_seconds() - start;
    steps_played[1] += session.step;
    return 1;
}

Outcome outcome(int step) {
    return {step, session.log.breakups, session.log.largest};
}

int size_index(int size) {
    for (int k = 0; k < GOAL_SIZE_COUNT; k++)
        if (GOAL_SIZES[k] == size) return k;
    return 0;
}

void print_column(const GoalColumn &c, const std::vector<unsigned> &seeds) {
    printf("\n%s\n  seed     steps   minutes  break-ups  largest\n", c.name.c_str());
    std::vector<double> times;
    int within = 0;
    for (size_t i = 0; i < c.runs.size(); i++) {
        const Outcome &o = c.runs[i];
        if (o.step == GOAL_NOT_MET) {
            printf("  %4u         -         -  %9d  %7.1f\n", seeds[i], o.breakups,
                   o.largest * 1000.0f);
            times.push_back(1e9);
        } else {
            printf("  %4u  %8d  %8.2f  %9d  %7.1f\n", seeds[i], o.step, minutes_of(o.step),
                   o.breakups, o.largest * 1000.0f);
            times.push_back(minutes_of(o.step));
            within += minutes_of(o.step) <= LIMIT_MINUTES;
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // The upper median: a session not met counts as longer than any, and by
    // this time at least half the sessions had met the goal.
    size_t n = sorted.size();
    double median = n == 0 ? 0.0 : sorted[n / 2];
    if (median >= 1e9)
        printf("SUMMARY %-44s median       -  within %.0f min %2d/%zu\n", c.name.c_str(),
               LIMIT_MINUTES, within, n);
    else
        printf("SUMMARY %-44s median %6.2f min  within %.0f min %2d/%zu\n", c.name.c_str(), median,
               LIMIT_MINUTES, within, n);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr,
                "usage: goal_bench BUILD_DIR [SEEDS [MINUTES [FIRST_SEED [TRACE [RUNS]]]]]\n");
        return 1;
    }
    std::string map = std::string(argv[1]) + "/mok_datos/mapa1_colision.jpg";
    int seed_count = argc > 2 ? atoi(argv[2]) : 20;
    double minutes = argc > 3 ? atof(argv[3]) : 30.0;
    unsigned first_seed = argc > 4 ? (unsigned)atoi(argv[4]) : 1u;
    int trace = argc > 5 ? atoi(argv[5]) : 0;
    std::string runs = argc > 6 ? argv[6] : ALL_RUNS;
    int max_steps = (int)(minutes * SESSION_STEPS_PER_MINUTE);
    int accident_steps = (int)(ACCIDENT_MINUTES * SESSION_STEPS_PER_MINUTE);
    auto wanted = [&runs](char run) { return runs.find(run) != std::string::npos; };

    std::vector<unsigned> seeds;
    for (int i = 0; i < seed_count; i++)
        seeds.push_back(first_seed + (unsigned)i);

    // The scripted player's goals, each from the runs of the player whose card
    // line asks for it.
    std::vector<GoalColumn> cols;
    for (int grey = 0; grey < 2; grey++) {
        if (!wanted(grey ? RUN_FEEDS_GREYISH : RUN_FEEDS)) continue;
        std::string how = grey ? ", keeping greyish" : "";
        for (int k = 0; k < GOAL_SIZE_COUNT; k++)
            cols.push_back({"grow to size " + std::to_string(GOAL_SIZES[k]) + how, {}});
        cols.push_back({"outgrow the leader" + how, {}});
    }
    if (wanted(RUN_COLLECTS)) cols.push_back({"fuse with every colour", {}});
    if (wanted(RUN_DESCENDS))
        for (int d = 0; d < GOAL_DEPTH_COUNT; d++) {
            char name[64];
            snprintf(name, sizeof name, "reach depth %.2f", GOAL_DEPTHS[d]);
            cols.push_back({name, {}});
        }
    for (int grey = 0; grey < 2; grey++) {
        if (!wanted(grey ? RUN_GROWS_THEN_DESCENDS_GREYISH : RUN_GROWS_THEN_DESCENDS)) continue;
        for (int size : GROW_THEN_DESCEND_SIZES) {
            char name[80];
            snprintf(name, sizeof name, "grow to %d, then reach depth %.2f%s", size,
                     GOAL_DEPTHS[GOAL_DEPTH_COUNT - 1], grey ? ", keeping greyish" : "");
            cols.push_back({name, {}});
        }
    }

    // What the card-ignoring players met in two minutes, per seed.
    struct Accident {
        int size10, leader, colours, depth[GOAL_DEPTH_COUNT], breakups;
        float largest;
        int colours_count;
    };
    std::vector<Accident> mash, down;

    for (unsigned seed : seeds) {
        size_t col = 0;
        for (int grey = 0; grey < 2; grey++) {
            if (!wanted(grey ? RUN_FEEDS_GREYISH : RUN_FEEDS)) continue;
            if (trace) printf("seed %u, feeding%s\n", seed, grey ? ", keeping greyish" : "");
            if (!play_scripted(map.c_str(), seed, PLAYER_FEEDS, 0, grey, max_steps, trace)) {
                fprintf(stderr, "goal_bench: no level at %s\n", map.c_str());
                return 1;
            }
            for (int k = 0; k < GOAL_SIZE_COUNT; k++)
                cols[col++].runs.push_back(outcome(session.log.size_step[k]));
            cols[col++].runs.push_back(outcome(session.log.outgrew_leader_step));
        }
        if (wanted(RUN_COLLECTS)) {
            if (trace) printf("seed %u, collecting colours\n", seed);
            play_scripted(map.c_str(), seed, PLAYER_COLLECTS, 0, 0, max_steps, trace);
            cols[col++].runs.push_back(outcome(session.log.all_colours_step));
        }
        if (wanted(RUN_DESCENDS)) {
            if (trace) printf("seed %u, descending\n", seed);
            play_scripted(map.c_str(), seed, PLAYER_DESCENDS, 0, 0, max_steps, trace);
            for (int d = 0; d < GOAL_DEPTH_COUNT; d++)
                cols[col++].runs.push_back(outcome(session.log.depth_step[d]));
        }
        for (int grey = 0; grey < 2; grey++) {
            if (!wanted(grey ? RUN_GROWS_THEN_DESCENDS_GREYISH : RUN_GROWS_THEN_DESCENDS)) continue;
            for (int size : GROW_THEN_DESCEND_SIZES) {
                if (trace) printf("seed %u, growing to %d then descending\n", seed, size);
                play_scripted(map.c_str(), seed, PLAYER_GROWS_THEN_DESCENDS, size, grey, max_steps,
                              trace);
                cols[col++].runs.push_back(outcome(
                    session.log.depth_at_size_step[GOAL_DEPTH_COUNT - 1][size_index(size)]));
            }
        }

        for (int kind = IGNORING_MASHES; kind <= IGNORING_DOWN && wanted(RUN_IGNORING); kind++) {
            if (!play_ignoring(map.c_str(), seed, (IgnoringKind)kind, accident_steps)) {
                fprintf(stderr, "goal_bench: no level at %s\n", map.c_str());
                return 1;
            }
            const GoalLog *g = &session.log;
            Accident a = {g->size_step[0],
                          g->outgrew_leader_step,
                          g->all_colours_step,
                          {0},
                          g->breakups,
                          g->largest,
                          goal_bit_count(g->colours_fused & g->colours_present)};
            for (int d = 0; d < GOAL_DEPTH_COUNT; d++)
                a.depth[d] = g->depth_step[d];
            (kind == IGNORING_MASHES ? mash : down).push_back(a);
        }
        // A line per seed as it ends, so a long run shows its progress.
        printf("seed %u:", seed);
        for (const GoalColumn &c : cols)
            printf(" %.1f",
                   c.runs.back().step == GOAL_NOT_MET ? -1.0 : minutes_of(c.runs.back().step));
        printf("  (minutes to each goal, -1 not met)\n");
        fflush(stdout);
    }

    for (const GoalColumn &c : cols)
        print_column(c, seeds);

    const char *names[2] = {"mashing random arrows", "holding Down"};
    for (int kind = 0; kind < 2; kind++) {
        const std::vector<Accident> &list = kind == 0 ? mash : down;
        printf("\ncard ignored, %s, first %.0f minutes\n"
               "  seed  size10  leader  colours  depth%.2f  depth%.2f  break-ups  largest\n",
               names[kind], ACCIDENT_MINUTES, GOAL_DEPTHS[0], GOAL_DEPTHS[1]);
        int met[5] = {0};
        float largest = 0.0f; // over every seed: below a size goal, none met it
        for (size_t i = 0; i < list.size(); i++) {
            const Accident &a = list[i];
            printf("  %4u  %6d  %6d  %5d/%d  %9d  %9d  %9d  %7.1f\n", seeds[i], a.size10, a.leader,
                   a.colours_count, goal_bit_count(session.log.colours_present), a.depth[0],
                   a.depth[1], a.breakups, a.largest * 1000.0f);
            met[0] += a.size10 != GOAL_NOT_MET;
            met[1] += a.leader != GOAL_NOT_MET;
            met[2] += a.colours != GOAL_NOT_MET;
            met[3] += a.depth[0] != GOAL_NOT_MET;
            met[4] += a.depth[1] != GOAL_NOT_MET;
            if (a.largest > largest) largest = a.largest;
        }
        printf("SUMMARY card ignored, %s: met in %.0f min: size 10 %d, leader %d, colours %d, "
               "depth %.2f %d, depth %.2f %d of %zu; largest size %.1f\n",
               names[kind], ACCIDENT_MINUTES, met[0], met[1], met[2], GOAL_DEPTHS[0], met[3],
               GOAL_DEPTHS[1], met[4], list.size(), largest * 1000.0f);
    }

    const char *players[2] = {"scripted player", "card-ignoring players"};
    printf("\n");
    for (int i = 0; i < 2; i++)
        if (steps_played[i] > 0)
            printf("SUMMARY harness CPU, %s: %.0f ms per simulated minute (%ld steps, %.1f s)\n",
                   players[i], cpu_spent[i] * 1000.0 / minutes_of((int)steps_played[i]),
                   steps_played[i], cpu_spent[i]);
    return 0;
}
