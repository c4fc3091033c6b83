/*
 * Checks the ramp records of the building kinds, the meshes built with those ramps and the scales
 * measured from the meshes. ramp_list supplies the records, mesh_from adds ramp geometry to an
 * imported model or falls back to the procedural mesh, measure_kind_scale turns a mesh into two
 * factors, and building_meshes returns a mesh for each kind in a list. The anim channels tie these
 * together: z carries door markers and the ramp mark, w the spinning groups, and the tests find
 * parts by filtering on them. The last test changes the process's working directory, because model
 * files are looked up relative to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "files/odd_files.h"
#include "mesh/primitives.h"
#include "structures/kind_meshes.h"
#include "world/kind_scales.h"
#include "world/ramp_list.h"

using namespace vesk;
using structures::KindScale;

namespace {

// Normal, colour and the other anim channels are fixed, so tests vary just position and anim.z,
// the channel that holds the ramp mark.
MeshVertex vertex(glm::vec3 pos, float anim_z = 0.0f) { return {pos, {0, 1, 0}, {1, 1, 1}, {-1, 0, anim_z, 0}}; }

// A stand-in imported model: one triangle.
Mesh small_model() {
    Mesh m;
    m.vertices = {vertex({1, 0, 0}), vertex({0, 2, 0}), vertex({0, 0, 1})};
    m.indices = {0, 1, 2};
    return m;
}

}  // namespace

TEST(RampTable, EqualsTheDesignTable) {
    struct Row {
        BuildingKind kind;
        std::vector<BuildingRamp> ramps;
    };
    // Each ramp is listed as x, z, a, b. Order matters, because the mesh and door tests below
    // number the Warehouse ramps by it: front row (z = 3.9) left to right, then the back row.
    const Row rows[] = {
        {BuildingKind::MainBase, {{0, 5.05f, 1.07f, 0.64f}, {0, -5.05f, 1.07f, 0.64f}}},
        {BuildingKind::Reactor, {}},
        {BuildingKind::Extractor, {{0, 4.3f, 1.2f, 0.64f}}},
        {BuildingKind::Fabricator, {{0, 3.75f, 1.2f, 0.6f}, {0, -3.75f, 1.2f, 0.6f}}},
        {BuildingKind::TessFactory, {{0, 4.26f, 2.62f, 0.54f}, {0, -4.26f, 1.26f, 0.58f}}},
        {BuildingKind::Warehouse,
         {{-5.1f, 3.9f, 1.23f, 0.55f}, {-1.7f, 3.9f, 1.23f, 0.55f}, {1.7f, 3.9f, 1.23f, 0.55f}, {5.1f, 3.9f, 1.23f, 0.55f},
          {-5.1f, -3.9f, 1.23f, 0.55f}, {-1.7f, -3.9f, 1.23f, 0.55f}, {1.7f, -3.9f, 1.23f, 0.55f},
          {5.1f, -3.9f, 1.23f, 0.55f}}},
        {BuildingKind::LandingPad, {{0, 5.2f, 1.3f, 0.5f}, {0, -5.2f, 1.3f, 0.5f}}},
        {BuildingKind::FuelPlant, {{0, 6.95f, 1.35f, 0.58f}, {0, -6.95f, 1.35f, 0.58f}}},
        {BuildingKind::Compressor, {{0, 3.55f, 1.15f, 0.55f}}},
        {BuildingKind::Electrolyzer, {{0, 3.55f, 1.15f, 0.55f}, {0, -3.55f, 1.15f, 0.55f}}},
        {BuildingKind::Sabatier, {{0, 3.55f, 1.15f, 0.55f}, {0, -3.55f, 1.15f, 0.55f}}},
    };
    // Collects the addresses of the records, not their values, so two kinds count once when they
    // share storage and twice when they merely hold equal numbers.
    std::set<const BuildingRamp*> distinct;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(debug_name(row.kind)));
        auto list = gates::ramp_list(row.kind);
        // Fatal on purpose: the loop below indexes both lists with one counter, so unequal lengths
        // would read past the shorter one.
        ASSERT_EQ(list.size(), row.ramps.size());
        for (size_t i = 0; i < list.size(); i++) {
            // Exact float comparison works because both sides should come from the same literals
            // with no arithmetic in between.
            EXPECT_EQ(list[i].x, row.ramps[i].x);
            EXPECT_EQ(list[i].z, row.ramps[i].z);
            EXPECT_EQ(list[i].a, row.ramps[i].a);
            EXPECT_EQ(list[i].b, row.ramps[i].b);
            distinct.insert(&list[i]);
        }
    }
    // 22 records: Electrolyzer and Sabatier read the same two.
    EXPECT_EQ(distinct.size(), 22u);
    // Equal data pointers prove the sharing itself. The count above could still reach 22 if some
    // other pair were shared instead.
    EXPECT_EQ(gates::ramp_list(BuildingKind::Electrolyzer).data(),
              gates::ramp_list(BuildingKind::Sabatier).data());
}

TEST(KindMeshes, ImportedModelsGetOnlyTheKindsRamps) {
    // The Reactor has no ramps, so the model must come back unchanged, vertices and indices alike.
    Mesh reactor = structures::mesh_from(BuildingKind::Reactor, small_model());
    EXPECT_EQ(reactor, small_model());

    Mesh warehouse = structures::mesh_from(BuildingKind::Warehouse, small_model());
    // Three model vertices come first, then 192 vertices and 288 indices for each of the eight
    // ramps: 1539 and 2307 in total. The size check is fatal because the loop below indexes up to
    // vertex 3 + 192 · 7 = 1347.
    ASSERT_EQ(warehouse.vertices.size(), 3u + 8 * 192u);
    EXPECT_EQ(warehouse.indices.size(), 3u + 8 * 288u);
    EXPECT_TRUE(mesh::is_valid(warehouse));
    // Ramp i's deck starts at its x − half width and z − 0.45 s: front row first, left to right.
    const float xs[8] = {-5.1f, -1.7f, 1.7f, 5.1f, -5.1f, -1.7f, 1.7f, 5.1f};
    for (size_t i = 0; i < 8; i++) {
        // Skips the model's 3 vertices and i whole ramps, so ramp 2 starts at vertex 387.
        const MeshVertex& first = warehouse.vertices[3 + 192 * i];
        EXPECT_NEAR(first.pos.x, xs[i] - 1.23f, 1e-5);
        // 3.9 − 0.45 = 3.45 for the front row. The back row is mirrored, so the inset goes toward
        // the centre from the other side.
        EXPECT_NEAR(first.pos.z, i < 4 ? 3.45f : -3.45f, 1e-5);
        EXPECT_EQ(first.anim.z, RAMP_MARK);
    }

    // These two kinds share their records, so both must yield the same two decks, starting at z =
    // 3.10 and −3.10.
    for (BuildingKind k : {BuildingKind::Electrolyzer, BuildingKind::Sabatier}) {
        Mesh m = structures::mesh_from(k, small_model());
        ASSERT_EQ(m.vertices.size(), 3u + 2 * 192u);
        EXPECT_NEAR(m.vertices[3].pos.z, 3.55f - 0.45f, 1e-5);
        EXPECT_NEAR(m.vertices[3 + 192].pos.z, -3.55f + 0.45f, 1e-5);
    }
    // Without a model the procedural mesh is used as it is.
    EXPECT_EQ(structures::mesh_from(BuildingKind::Compressor, std::nullopt),
              structures::procedural_mesh(BuildingKind::Compressor));
}

TEST(KindMeshes, MeasurementSkipsRampMarksAndFloorsDivisors) {
    const BuildingSpec& s = spec(BuildingKind::Compressor);
    Mesh m;
    // The marks −6.6 and −6.4 bracket the cut-off: the first vertex must be ignored and the second
    // counted. That leaves a horizontal reach of 2 and a top of 6; counting the −6.6 vertex would
    // give 30 and 20.
    m.vertices = {vertex({2, 4, 0}), vertex({0, 20, 30}, -6.6f), vertex({0, 6, 0}, -6.4f), vertex({0, 1, 0}, -7.0f)};
    KindScale k = structures::measure_kind_scale(BuildingKind::Compressor, m);
    EXPECT_DOUBLE_EQ(k.horizontal, s.radius_m / 2.0);
    // The division is done in float and then widened. Dividing in double could differ in the last
    // digits and fail the comparison.
    EXPECT_DOUBLE_EQ(k.vertical, static_cast<double>(s.height_m / 6.0f));

    Mesh below;
    // Every vertex lies below y = 0, so the measured top falls back to the 0.001 floor instead of
    // giving a negative factor. The reach is still 4, from the second vertex.
    below.vertices = {vertex({3, -1, 0}), vertex({0, -5, 4})};
    k = structures::measure_kind_scale(BuildingKind::Compressor, below);
    EXPECT_DOUBLE_EQ(k.vertical, static_cast<double>(s.height_m / 0.001f));
    EXPECT_DOUBLE_EQ(k.horizontal, s.radius_m / 4.0);

    // An empty mesh has no reach at all, so the same floor keeps the horizontal divisor away from
    // zero.
    k = structures::measure_kind_scale(BuildingKind::Compressor, Mesh{});
    EXPECT_DOUBLE_EQ(k.horizontal, s.radius_m / static_cast<double>(0.001f));

    // Twice the footprint, half the factor: both cover the same ground.
    Mesh wide;
    wide.vertices = {vertex({4, 4, 0})};
    EXPECT_DOUBLE_EQ(structures::measure_kind_scale(BuildingKind::Compressor, wide).horizontal * 2.0,
                     structures::measure_kind_scale(BuildingKind::Compressor, m).horizontal);
}

TEST(KindMeshes, TheWorldsHorizontalScalesAreTheProceduralMeshesMeasured) {
    // The world's ramp geometry uses written-out scales; they must stay the procedural meshes'.
    for (BuildingKind k : ALL_BUILDING_KINDS) {
        // Compared exactly, so a change to a procedural mesh's footprint requires the written-out
        // scale to be updated with it. The table is indexed by the enum's numeric value and must
        // follow that order.
        const KindScale measured = structures::measure_kind_scale(k, structures::procedural_mesh(k));
        EXPECT_EQ(HORIZONTAL_KIND_SCALES[static_cast<size_t>(k)], measured.horizontal) << debug_name(k);
    }
}

TEST(KindMeshes, DoorMarkers) {
    // Warehouse: eight doors, door of ramp i marked 10 + i.
    Mesh w = structures::procedural_mesh(BuildingKind::Warehouse);
    const float xs[4] = {-5.1f, -1.7f, 1.7f, 5.1f};
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < 4; i++) {
            // Side 1, i = 2 gives marker 16, the back door at x = 1.7. The markers are small whole
            // numbers, which float holds exactly, so == is a sound filter.
            float marker = static_cast<float>(10 + 4 * side + i);
            size_t count = 0;
            glm::vec3 sum(0.0f);
            for (const auto& v : w.vertices)
                if (v.anim.z == marker) {
                    count++;
                    sum += v.pos;
                }
            // Also fixes the divisor used for the two means below.
            ASSERT_EQ(count, 96u) << marker;
            EXPECT_NEAR(sum.x / 96.0f, xs[i], 1e-4);
            EXPECT_NEAR(sum.z / 96.0f, side == 0 ? 3.76f : -3.76f, 1e-4);
        }
    }
    // Reactor: no ramps and no doors.
    for (const auto& v : structures::procedural_mesh(BuildingKind::Reactor).vertices) EXPECT_EQ(v.anim.z, 0.0f);

    // Which way each door faces: the mean z of its marked vertices.
    struct Door {
        BuildingKind kind;
        float marker;
        bool front;
    };
    // The marker number alone doesn't tell the side: door 2 is at the back of the Fabricator but
    // at the front of the other kinds listed with it.
    const Door doors[] = {
        {BuildingKind::Fabricator, 2, false},   {BuildingKind::Fabricator, 3, true},
        {BuildingKind::MainBase, 2, true},      {BuildingKind::MainBase, 3, false},
        {BuildingKind::TessFactory, 1, true},   {BuildingKind::TessFactory, 3, false},
        {BuildingKind::Extractor, 2, true},     {BuildingKind::FuelPlant, 2, true},
        {BuildingKind::FuelPlant, 3, false},    {BuildingKind::Compressor, 2, true},
        {BuildingKind::Electrolyzer, 2, true},  {BuildingKind::Electrolyzer, 3, false},
        {BuildingKind::Sabatier, 2, true},      {BuildingKind::Sabatier, 3, false},
    };
    for (const Door& d : doors) {
        SCOPED_TRACE(std::string(debug_name(d.kind)) + " door " + std::to_string(d.marker));
        float sum = 0.0f;
        size_t count = 0;
        for (const auto& v : structures::procedural_mesh(d.kind).vertices)
            if (v.anim.z == d.marker) {
                sum += v.pos.z;
                count++;
            }
        // Needed before the division: with no vertices 0/0 is NaN, NaN > 0 is false, and a missing
        // back door would pass as one facing backwards.
        ASSERT_GT(count, 0u);
        EXPECT_EQ(sum / static_cast<float>(count) > 0.0f, d.front);
    }
    // The Compressor has no back door.
    for (const auto& v : structures::procedural_mesh(BuildingKind::Compressor).vertices) EXPECT_NE(v.anim.z, 3.0f);
}

TEST(KindMeshes, SpinningParts) {
    size_t spin1 = 0;
    for (const auto& v : structures::procedural_mesh(BuildingKind::Extractor).vertices)
        if (v.anim.w == 1.0f) spin1++;
    // 144 vertices, six groups of 24, belong to spinning group 1; the Main Base uses group 2
    // below.
    EXPECT_EQ(spin1, 6 * 24u);
    size_t spin2 = 0;
    for (const auto& v : structures::procedural_mesh(BuildingKind::MainBase).vertices)
        if (v.anim.w == 2.0f) spin2++;
    EXPECT_EQ(spin2, 14u + 222u + 24u);  // beam, dish and box on the roof
}

TEST(KindMeshes, BuildingMeshesKeepTheGivenOrder) {
    std::array<BuildingKind, BUILDING_KIND_COUNT> reversed;
    // Reversing the list tells an implementation that keeps the caller's order from one that walks
    // the enum.
    for (size_t i = 0; i < reversed.size(); i++) reversed[i] = ALL_BUILDING_KINDS[reversed.size() - 1 - i];
    auto meshes = structures::building_meshes(reversed);
    for (size_t i = 0; i < meshes.size(); i++) {
        EXPECT_EQ(meshes[i].first, reversed[i]);
        EXPECT_EQ(meshes[i].second.vertices.size(), structures::procedural_mesh(reversed[i]).vertices.size());
    }
    // The key is also the stem of the model's file name, and it isn't derived by one spelling
    // rule: one name has an underscore, the other has none.
    EXPECT_EQ(structures::model_key(BuildingKind::LandingPad), "landing_pad");
    EXPECT_EQ(structures::model_key(BuildingKind::MainBase), "mainbase");
}

TEST(KindMeshes, OddModelFilesGiveEveryKindItsProceduralMesh) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("vesk_odd_models_" + std::to_string(::getpid()));
    fs::create_directories(root / "assets" / "models");
    // building_meshes takes no path, so the working directory has to point at the prepared tree
    // before it is called.
    fs::current_path(root);
    for (test::OddFile odd : test::ODD_FILES) {
        SCOPED_TRACE(test::odd_name(odd));
        for (BuildingKind kind : ALL_BUILDING_KINDS)
            test::make_odd_file(root / "assets" / "models" / (std::string(structures::model_key(kind)) + ".json"), odd);
        // A fresh capture for each odd file stops a message logged in an earlier round from
        // satisfying this one.
        log::Capture capture;
        // The start-up path: every kind at once.
        auto meshes = test::call_bounded([] { return structures::building_meshes(ALL_BUILDING_KINDS); });
        // Opening something that isn't a regular file can wait forever, as a FIFO without a writer
        // does. The call is therefore bounded, and an empty result means it did not return in
        // time.
        ASSERT_TRUE(meshes) << "building_meshes blocked";
        for (const auto& [kind, mesh] : *meshes) {
            const std::string key(structures::model_key(kind));
            SCOPED_TRACE(key);
            EXPECT_TRUE(mesh == structures::procedural_mesh(kind));
            // The kind must be named in the log together with its path and the sort of odd file
            // found, so the wording here has to change along with the message.
            EXPECT_TRUE(capture.contains("МОДЕЛЬ " + key + " отвергнута (assets/models/" + key + ".json — " +
                                         std::string(test::odd_kind_word(odd)) +
                                         ", а не обычный файл) — использую процедурный меш"));
        }
    }
    // Leaves the directory before deleting it and gives later tests in this process the path they
    // started with.
    fs::current_path(previous);
    fs::remove_all(root);
}
