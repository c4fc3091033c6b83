/*
 * Checks the last line, output stream, exit code and record file with which a demo gate finishes.
 * The first tests call result_line and failure_end, which build these as plain values, and compare
 * them with fixed strings. The later ones let a gate's fail or end_gate really end a child
 * process, then read its piped output, its exit code and the files left in a temporary folder.
 * Environment overrides choose the variant and the folder, and have to be in place before the
 * child starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/env.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/gate_result.h"
#include "demo_gates/child_run.h"

using namespace vesk;
using namespace vesk::demo_gates;
namespace fs = std::filesystem;

namespace {

// The process id keeps two test runs at once apart, and the name keeps tests within one run apart.
// Clearing the folder first matters when an earlier run with the same id left files behind, since
// one test expects the folder to be empty.
fs::path fresh_folder(const char* name) {
    const fs::path p = fs::temp_directory_path() / fmt::format("vesk_gates_{}_{}", name, getpid());
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A file that cannot be opened gives an empty text, so a record that was not written shows up as a
// text mismatch.
std::string file_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(GateResult, ResultLineHasNameVerdictAndText) {
    EXPECT_EQ(result_line("BUSTEST_RESULT", Verdict::Ok, "BUS_ONLY=1"), "BUSTEST_RESULT OK: BUS_ONLY=1");
    EXPECT_EQ(result_line("PORTWATCH_RESULT", Verdict::NoData, "нет"), "PORTWATCH_RESULT NODATA: нет");
    EXPECT_EQ(result_line("X_RESULT", Verdict::Fail, "y"), "X_RESULT FAIL: y");
}

TEST(GateResult, FailureLinesStreamsAndFiles) {
    // The value of this variable chooses the HopFp gate's line and file names, so it is pinned
    // here. The three folder variables are cleared below so that the default folders appear.
    env::Override hopfp("VESK_HOPFP", "1");
    env::Override dirs[] = {{"VESK_HOPFPDIR", std::nullopt}, {"VESK_HOPNETDIR", std::nullopt},
                            {"VESK_LLMHOPDIR", std::nullopt}};
    // A null folder marks a gate that leaves no record file; the loop then expects the folder to
    // be absent too.
    struct Case { FailingGate gate; const char* line; ResultStream stream; const char* folder; const char* file; };
    const Case cases[] = {
        {FailingGate::HopFp, "HOPFP_RESULT FAIL: m; FULL_COLONY=0 BUS_ONLY=1", ResultStream::StdErr,
         "works/screenshots/hopfp", "hopfp_result.txt"},
        {FailingGate::HopNet, "HOPNETTEST_RESULT FAIL: m BUS_ONLY=1", ResultStream::StdErr,
         "works/screenshots/hopnettest", "hopnet_result.txt"},
        {FailingGate::LlmHop, "LLMHOPTEST_RESULT FAIL: m MODEL_TOOLS=0 BUS_ONLY=1", ResultStream::StdErr,
         "works/screenshots/llmhoptest", "llmhop_result.txt"},
        {FailingGate::Save, "SAVETEST_RESULT FAIL: m; BUS_ONLY=1", ResultStream::StdErr, nullptr, nullptr},
        {FailingGate::BuildPad, "BUILDPAD_RESULT FAIL: m; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, nullptr, nullptr},
        {FailingGate::Fuel, "FUELTEST_RESULT FAIL: m; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, nullptr, nullptr},
        {FailingGate::Isru, "ISRUTEST_RESULT FAIL: m; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, nullptr, nullptr},
        {FailingGate::FactoryUi, "FACTORYUI_RESULT FAIL: m", ResultStream::StdOut, nullptr, nullptr},
        {FailingGate::Bars, "BARSTEST_RESULT FAIL: m", ResultStream::StdOut, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const GateEnd end = failure_end(c.gate, "m");
        EXPECT_EQ(end.line, c.line);
        EXPECT_EQ(end.stream, c.stream) << c.line;
        EXPECT_EQ(end.code, 1) << c.line;
        EXPECT_EQ(end.folder.has_value(), c.folder != nullptr) << c.line;
        if (c.folder) {
            EXPECT_EQ(*end.folder, c.folder);
            EXPECT_EQ(*end.file, c.file);
        }
    }
}

TEST(GateResult, HopFpFailureReadsTheVariantAndFolderAnew) {
    // The variant is accepted in capitals here and in small letters in the blocked-folder test;
    // both give the ROCKGROUND line.
    env::Override hopfp("VESK_HOPFP", "ROCKS");
    env::Override dir("VESK_HOPFPDIR", "elsewhere");
    const GateEnd end = failure_end(FailingGate::HopFp, "x");
    EXPECT_EQ(end.line, "ROCKGROUND_RESULT FAIL: x; FULL_COLONY=0 BUS_ONLY=1");
    EXPECT_EQ(*end.folder, "elsewhere");
    EXPECT_EQ(*end.file, "rockground_result.txt");
}

// The process really ends: the failure line on a piped standard output still arrives.
TEST(GateResult, FactoryUiFailPrintsOnStandardOutputOnlyWritesNoFileExitsOne) {
    const fs::path dir = fresh_folder("factoryui");
    const test::ChildRun r = test::run_in_child([&] {
        // Default record folders are relative paths, so a record written by mistake would land in
        // this folder and fail the emptiness check below.
        fs::current_path(dir);
        FactoryUiGate::fail("x");
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "FACTORYUI_RESULT FAIL: x\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(GateResult, WriterWithFileMakesTheFolderAndWritesTheLine) {
    const fs::path dir = fresh_folder("hopnet");
    // Neither a nor b exists yet, so the writer has to make the whole chain of folders.
    env::Override folder("VESK_HOPNETDIR", (dir / "a" / "b").string());
    const test::ChildRun r = test::run_in_child([] { HopNetGate::fail("нет связи"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "HOPNETTEST_RESULT FAIL: нет связи BUS_ONLY=1\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file_text(dir / "a" / "b" / "hopnet_result.txt"), "HOPNETTEST_RESULT FAIL: нет связи BUS_ONLY=1\n");
    fs::remove_all(dir);
}

TEST(GateResult, WriterWhoseFolderCannotBeMadeStillPrintsAndExitsOne) {
    const fs::path dir = fresh_folder("blocked");
    // A plain file standing where a parent folder is needed makes creating sub fail.
    std::ofstream(dir / "plain_file") << "x";
    env::Override hopfp("VESK_HOPFP", "rocks");
    env::Override folder("VESK_HOPFPDIR", (dir / "plain_file" / "sub").string());
    const test::ChildRun r = test::run_in_child([] { HopFpGate::fail("m"); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ROCKGROUND_RESULT FAIL: m; FULL_COLONY=0 BUS_ONLY=1\n");
    fs::remove_all(dir);
}

TEST(GateResult, ClosedStandardErrorDoesNotAbort) {
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process. A
    // normal exit with code 1 shows that the gate gets past it.
    const test::ChildRun r = test::run_in_child([] { FuelGate::fail("m"); }, /*close_err_reader=*/true);
    EXPECT_TRUE(r.exited) << "ended by signal " << -r.code;
    EXPECT_EQ(r.code, 1);
}

TEST(GateResult, EndCodesFollowTheVerdict) {
    // The text says NODATA for all three codes, so the exit code must come from end.code and not
    // from the verdict in the line.
    for (const int code : {EXIT_OK, EXIT_FAIL, EXIT_NODATA_WAIT}) {
        GateEnd end;
        end.line = "PORTWATCH_RESULT NODATA: x";
        end.code = code;
        const test::ChildRun r = test::run_in_child([&] { end_gate(end); });
        EXPECT_EQ(r.code, code);
        EXPECT_EQ(r.err, "PORTWATCH_RESULT NODATA: x\n");
    }
}
