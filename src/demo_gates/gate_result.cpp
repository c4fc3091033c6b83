/*
 * Turns a gate's failure message into one finished result line and carries it out of the process.
 * A table gives each gate its name, suffix, stream and file place; failure_end joins these with
 * the message into a GateEnd, report_gate_end writes that to file and stream, and end_gate then
 * ends the process. Each fail method runs this chain with its own FailingGate value.
 */
#include "demo_gates/gate_result.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/env.h"
#include "core/stream_line.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {
namespace {

// The rows built below view string literals, so a row stays valid after failure_row returns it by
// value.
struct FailureRow {
    std::string_view result_name;
    std::string_view after_message;  // what follows "{}" in the line
    ResultStream stream;
    std::string_view folder_var;     // empty: the writer keeps no file
    std::string_view default_folder;
    std::string_view file;
};

FailureRow failure_row(FailingGate gate) {
    switch (gate) {
        case FailingGate::HopFp:
            // Name and file stay empty because both depend on the variant; failure_end fills them
            // in.
            return {"", "; FULL_COLONY=0 BUS_ONLY=1", ResultStream::StdErr, "VESK_HOPFPDIR", "works/screenshots/hopfp", ""};
        case FailingGate::HopNet:
            return {"HOPNETTEST_RESULT", " BUS_ONLY=1", ResultStream::StdErr, "VESK_HOPNETDIR",
                    "works/screenshots/hopnettest", "hopnet_result.txt"};
        case FailingGate::LlmHop:
            return {"LLMHOPTEST_RESULT", " MODEL_TOOLS=0 BUS_ONLY=1", ResultStream::StdErr, "VESK_LLMHOPDIR",
                    "works/screenshots/llmhoptest", "llmhop_result.txt"};
        case FailingGate::Save: return {"SAVETEST_RESULT", "; BUS_ONLY=1", ResultStream::StdErr, "", "", ""};
        case FailingGate::BuildPad:
            return {"BUILDPAD_RESULT", "; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, "", "", ""};
        case FailingGate::Fuel:
            return {"FUELTEST_RESULT", "; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, "", "", ""};
        case FailingGate::Isru:
            return {"ISRUTEST_RESULT", "; BUS_ONLY=1 SCREENSHOTS_MAX=2", ResultStream::StdErr, "", "", ""};
        case FailingGate::FactoryUi: return {"FACTORYUI_RESULT", "", ResultStream::StdOut, "", "", ""};
        case FailingGate::Bars: return {"BARSTEST_RESULT", "", ResultStream::StdOut, "", "", ""};
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {"", "", ResultStream::StdErr, "", "", ""};
}

}  // namespace

std::string_view verdict_word(Verdict v) {
    switch (v) {
        case Verdict::Ok: return "OK";
        case Verdict::Fail: return "FAIL";
        case Verdict::NoData: return "NODATA";
    }
    return "FAIL";
}

std::string result_line(std::string_view result_name, Verdict v, std::string_view text) {
    return fmt::format("{} {}: {}", result_name, verdict_word(v), text);
}

// For Save and the message "x" the line becomes "SAVETEST_RESULT FAIL: x; BUS_ONLY=1".
GateEnd failure_end(FailingGate gate, std::string_view message) {
    FailureRow row = failure_row(gate);
    GateEnd end;
    end.stream = row.stream;
    end.code = EXIT_FAIL;
    // Must run before the line is built and the file name is tested, because both read the fields
    // set here.
    if (gate == FailingGate::HopFp) {
        const HopFpVariant variant = hop_fp_variant(env::get("VESK_HOPFP").value_or(""));
        row.result_name = hop_fp_result_name(variant);
        row.file = hop_fp_result_file(variant);
    }
    end.line = fmt::format("{}{}", result_line(row.result_name, Verdict::Fail, message), row.after_message);
    // An empty file name leaves folder and file unset, which report_gate_end takes as print only.
    if (!row.file.empty()) {
        end.folder = gate_folder(row.folder_var, row.default_folder);
        end.file = std::string(row.file);
    }
    return end;
}

void report_gate_end(const GateEnd& end) {
    // An empty folder skips make_folder and leaves a relative path, so the file lands in the
    // current directory. Both results are dropped so that a disk error can't keep the line from
    // being printed.
    if (end.file) {
        const std::string folder = end.folder.value_or("");
        if (!folder.empty()) (void)make_folder(folder);
        (void)write_file(std::filesystem::path(folder) / *end.file, end.line + "\n");
    }
    if (end.stream == ResultStream::StdOut)
        write_stdout_line(end.line);
    else
        write_stderr_line(end.line);
}

// The report has to come first: nothing after end_process_now runs.
void end_gate(const GateEnd& end) {
    report_gate_end(end);
    end_process_now(end.code);
}

void HopFpGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::HopFp, message)); }
void HopNetGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::HopNet, message)); }
void LlmHopGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::LlmHop, message)); }
void SaveGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::Save, message)); }
void BuildPadGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::BuildPad, message)); }
void FactoryUiGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::FactoryUi, message)); }
void BarsGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::Bars, message)); }
void FuelGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::Fuel, message)); }
void IsruGate::fail(std::string_view message) { end_gate(failure_end(FailingGate::Isru, message)); }

}  // namespace vesk::demo_gates
