// The deposits a world start lays, and those the camera regenerates later, never touch the
// walking units' obstacles: a local game, a loaded one and a network match alike.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/world_start/world_config.h"
#include "core/env.h"
#include "net_match/driver.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Every switch world start reads that could change this test, unset.
struct ObstaclesQuietStart {
    // Each override is held by pointer, so the list can grow without moving one that is already in
    // force. They last as long as this object does.
    std::vector<std::unique_ptr<env::Override>> overrides;
    ObstaclesQuietStart() {
        for (const char* n :
             {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST", "VESK_PERSIDE", "VESK_FOCUS", "VESK_SEED",
              "VESK_TERRAIN_BACKEND", "VESK_PACK_PATH", "VESK_ALT", "VESK_MOLASCAN", "VESK_NOENEMY", "VESK_BUSTEST",
              "VESK_HQPERF", "VESK_CEXDEMO", "VESK_WORKSHOPTEST", "VESK_GATESTAND", "VESK_SAVETEST",
              "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_PERFTEST", "VESK_MARCHTEST", "VESK_LASERDEMO",
              "VESK_AIVSAI", "VESK_MATCH_LIMIT"})
            overrides.push_back(std::make_unique<env::Override>(n, std::nullopt));
    }
};

}  // namespace

TEST(WorldStartObstacles, RegeneratedDepositsLeaveTheWalkersContactsAlone) {
    enum class Start { Local, Loaded, Match };
    for (const Start kind : {Start::Local, Start::Loaded, Start::Match}) {
        // Made before per_side, so the blanket unset of VESK_PERSIDE comes first and the value 3
        // set on the next line is the one in force when the world starts.
        ObstaclesQuietStart quiet;
        env::Override per_side("VESK_PERSIDE", "3");
        AppState s;
        if (kind == Start::Loaded) {
            SaveFile save;
            save.request_data.world_seed = 31;
            save.request_data.site = DEFAULT_START;
            save.request_data.camera_focus = DEFAULT_START;
            save.request_data.camera_distance = 400.0;
            s.pending_load = save;
        }
        // The feed carries the same seed, 31, as the save in the loaded case, and is put in place
        // before start_world, which takes the match from there.
        if (kind == Start::Match) s.net->match = std::make_unique<net_match::MatchFeed>(31, 0, net_match::Clock::now());
        testing::internal::CaptureStderr();
        s.start_world(false);
        // The log is dropped, but the capture has to end before the ASSERT below, which would
        // otherwise leave the test with stderr still captured.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s.sim.has_value());
        Simulation& w = *s.sim;
        const std::string what = kind == Start::Local ? "local" : kind == Start::Loaded ? "loaded" : "match";
        ASSERT_GT(w.units.size(), 0u) << what;
        EXPECT_EQ(w.deposit_obstacles_fixed, 1) << what;
        EXPECT_TRUE(w.deposit_obstacles.empty()) << what;

        // The camera flies off and the deposits are laid around it.
        std::fill(w.units.contacts_built.begin(), w.units.contacts_built.end(), uint8_t{1});
        // With each contact flag just raised to 1, a regeneration that discarded a unit's contacts
        // would show up as a 0 in the last loop.
        const uint64_t version = w.deposits_version;
        const TangentBasis tb = tangent_basis(DEFAULT_START);
        // Offsets on the unit sphere are lengths divided by R, so 2000.0 / R puts the new centre
        // 2000 m east of the start.
        w.apply(std::vector<Command>{cmd::RegenDeposits{offset_on_sphere(DEFAULT_START, tb.east, tb.north, 2000.0 / R, 0.0), 3000.0}});
        // One step of the version proves that the deposits really were laid anew; without it the
        // two checks below would also pass for a command that did nothing.
        EXPECT_EQ(w.deposits_version, version + 1) << what;
        EXPECT_TRUE(w.deposit_obstacles.empty()) << what;
        for (size_t u = 0; u < w.units.size(); u++) EXPECT_EQ(w.units.contacts_built[u], 1) << what << " unit " << u;
    }
}
