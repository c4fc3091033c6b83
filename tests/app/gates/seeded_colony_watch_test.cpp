// The gate watches over the seeded colony the CI gate runs play, with the world stepped here
// instead of on its own thread: a frame every third tick (a 10-frame-a-second game whose frames
// keep pace with the world; the soak's frames are slower), so every run sees the same ticks and
// the verdicts are fixed. In the
// whole-game runs the frames land on ticks that vary from run to run, and so do the moments the
// camera's moves regenerate the deposits; those runs check the watches' pictures and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/gates/gate_stand_frame.h"
#include "core/env.h"
#include "demo_gates/camera_frames.h"
#include "demo_gates/fake_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/isru_gate.h"
#include "demo_gates/port_watch.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

using demo_gates::testing::FakePort;

constexpr float FRAME_DT = 0.1f;
constexpr uint32_t TICKS_PER_FRAME = 3;

// The seeded colony with the switches a gate run sets, every other world switch unset.
struct SeededColony {
    std::vector<std::unique_ptr<env::Override>> env;
    std::filesystem::path dir;
    AppState s;

    explicit SeededColony(const std::vector<std::pair<const char*, const char*>>& switches, const std::string& name)
        : dir(std::filesystem::path(::testing::TempDir()) / name) {
        for (const char* n :
             {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST", "VESK_PERSIDE", "VESK_FOCUS",
              "VESK_TERRAIN_BACKEND", "VESK_PACK_PATH", "VESK_ALT", "VESK_MOLASCAN", "VESK_NOENEMY", "VESK_BUSTEST",
              "VESK_HQPERF", "VESK_CEXDEMO", "VESK_WORKSHOPTEST", "VESK_GATESTAND", "VESK_GATEWATCH", "VESK_SAVETEST",
              "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_ISRUTEST", "VESK_PORTWATCH", "VESK_FACTORYUI", "VESK_HOPFP",
              "VESK_PERFTEST", "VESK_MARCHTEST", "VESK_LASERDEMO", "VESK_AIVSAI", "VESK_LOADSLOT", "VESK_HOPDEMO"})
            env.push_back(std::make_unique<env::Override>(n, std::nullopt));
        env.push_back(std::make_unique<env::Override>("VESK_SEED", std::to_string(VESK_GATE_SEED)));
        env.push_back(std::make_unique<env::Override>("VESK_DATA_DIR", dir.string()));
        for (const auto& [n, v] : switches) env.push_back(std::make_unique<env::Override>(n, v));
        s.gates = demo_gates::GateRecords::from_env();
        s.start_world(false);
        s.bus_exec();
    }

    // One frame's worth of the world, and the frame's lists from its snapshot.
    WorldSnapshot step_frame(uint32_t ticks = TICKS_PER_FRAME) {
        for (uint32_t i = 0; i < ticks; ++i) s.sim->step(1.0f / 30.0f);
        return *s.refresh_frame_lists();
    }
    uint64_t tick() const { return s.sim->tick; }
};

// A port whose questions the headless application answers, except the pictures, which it
// takes as written.
FakePort answering_port(AppState& s) {
    FakePort port;
    port.answer = [&s](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::Screenshot>(q)) return std::nullopt;
        return s.bus_query(q);
    };
    return port;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The watch follows carriers through four series in a world whose gates never hold a robot
// they do not open for: every frame at the gates is OK.
TEST(SeededColonyWatch, GateWatchSeesEveryGateWithARobotOpen) {
    SeededColony w({{"VESK_GATESTAND", "1"}, {"VESK_GATEWATCH", "1"}, {"VESK_ISRUTEST", "1"}}, "gatewatch");
    demo_gates::GateStand& g = w.s.gates->gate_stand;
    ASSERT_TRUE(g.enabled && g.watch);
    g.dir = (w.dir / "shots").string();
    FakePort port = answering_port(w.s);
    while (!port.ended && w.tick() < 30'000) {
        w.step_frame();
        if (demo_gates::gate_clock(g, FRAME_DT)) demo_gates::gate_stand_step(g, port, stand_view(w.s));
    }
    ASSERT_TRUE(port.ended) << joined(port.err);
    const std::string& line = port.ended->line;
    EXPECT_EQ(line.rfind("GATEWATCH_RESULT OK: серий 4, кадров у ворот ", 0), 0u) << joined(port.err);
    EXPECT_NE(line.find("ЗАКРЫТА 0)"), std::string::npos) << line;
    EXPECT_EQ(port.ended->code, 0);
}

// Every kind the port watch accepts, each watched for 150 pictures in one world (the watches
// only move the camera and take pictures, so they do not change it). A robot docked in a gate
// always has it open; the landing pad's ports have no dock inside the building, so nobody is ever
// in its gate and its watch ends without data.
TEST(SeededColonyWatch, PortWatchesOfEveryKindSeeOpenGates) {
    SeededColony w({{"VESK_PORTWATCH", "warehouse"}}, "portwatch");
    struct Case {
        const char* word;
        const char* verdict;
    };
    const std::vector<Case> cases = {{"hq", "OK: MainBase"},          {"workshop", "OK: Fabricator"},
                                     {"factory", "OK: TessFactory"},  {"warehouse", "OK: Warehouse"},
                                     {"pad", "NODATA: LandingPad"},   {"plant", "OK: FuelPlant"},
                                     {"compressor", "OK: Compressor"}, {"electrolyzer", "OK: Electrolyzer"},
                                     {"sabatier", "OK: Sabatier"}};
    std::vector<demo_gates::PortWatch> watches(cases.size());
    std::vector<FakePort> ports;
    for (size_t i = 0; i < cases.size(); ++i) {
        watches[i].enabled = true;
        watches[i].kind = demo_gates::portwatch_kind(cases[i].word);
        watches[i].frames = 150;
        watches[i].dir = (w.dir / cases[i].word).string();
        ports.push_back(answering_port(w.s));
    }
    auto all_ended = [&] { return std::all_of(ports.begin(), ports.end(), [](const FakePort& p) { return p.ended.has_value(); }); };
    while (!all_ended() && w.tick() < 30'000) {
        const WorldSnapshot snap = w.step_frame();
        for (size_t i = 0; i < cases.size(); ++i)
            if (!ports[i].ended) demo_gates::port_watch_step(watches[i], ports[i], snap, FRAME_DT);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].word);
        ASSERT_TRUE(ports[i].ended) << joined(ports[i].err);
        const std::string& line = ports[i].ended->line;
        EXPECT_EQ(line.rfind(std::string("PORTWATCH_RESULT ") + cases[i].verdict + " кадров 150 (", 0), 0u) << line;
        EXPECT_NE(line.find("при ЗАКРЫТОЙ 0)"), std::string::npos) << line;
        EXPECT_EQ(ports[i].ended->code, 0);
        EXPECT_EQ(ports[i].shots.size(), 150u);
    }
}

// The soak folder is a fixed relative path: the test works in a folder of its own.
struct InItsOwnFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InItsOwnFolder(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~InItsOwnFolder() { std::filesystem::current_path(before); }
};

// ISRUTEST's soak over the first half hour of the propellant colony, with slow frames (49
// ticks, 1.6 s, apart, as under the sanitizers): the chain's two pictures and its result line
// once, then the half-hour picture in the first frame past tick 54,000.
TEST(SeededColonySoak, IsruPicturesTheFirstHalfHour) {
    SeededColony w({{"VESK_ISRUTEST", "1"}, {"VESK_ISRUSOAK", "1"}}, "isrusoak");
    InItsOwnFolder folder(w.dir);
    demo_gates::IsruGate& g = w.s.gates->isru;
    ASSERT_TRUE(g.enabled);
    g.dir = (w.dir / "isru").string();
    FakePort port;
    demo_gates::testing::CameraFrames camera{port};
    const auto pictures = port.answer;
    port.answer = [&](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::Screenshot>(q) || std::holds_alternative<query::CameraPose>(q)) return pictures(q);
        return w.s.bus_query(q);
    };
    constexpr uint32_t SLOW_FRAME_TICKS = 49;
    while (!port.ended && w.tick() < 54'100) {
        const WorldSnapshot snap = w.step_frame(SLOW_FRAME_TICKS);
        camera.execute();
        if (demo_gates::gate_clock(g, SLOW_FRAME_TICKS / 30.0f)) demo_gates::isru_step(g, port, snap, {false, true});
    }
    EXPECT_FALSE(port.ended) << port.ended->line;
    ASSERT_EQ(port.out.size(), 1u) << joined(port.err);
    EXPECT_EQ(port.out[0].rfind("ISRUTEST_RESULT OK: ", 0), 0u) << port.out[0];
    const std::vector<std::string> shots = {(std::filesystem::path(g.dir) / "isru_complex.png").string(),
                                            (std::filesystem::path(g.dir) / "isru_node.png").string(),
                                            "works/screenshots/soak5h/soak_030min.png"};
    EXPECT_EQ(port.shots, shots);
    EXPECT_NE(std::find(port.err.begin(), port.err.end(), "SOAK: кадр получаса, тик 54047"), port.err.end()) << joined(port.err);
}

}  // namespace
}  // namespace vesk::app
