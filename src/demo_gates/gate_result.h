#pragma once
// How a gate leaves the run: one result line on its stream, the same line in its result file
// where it has one, then the process ends at once with the verdict's exit code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::demo_gates {

enum class Verdict : uint8_t { Ok, Fail, NoData };
enum class ResultStream : uint8_t { StdErr, StdOut };

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAIL = 1;
// The watchdog's code, also PORTWATCH's NODATA that ends a wait for a subject.
inline constexpr int EXIT_NODATA_WAIT = 2;

std::string_view verdict_word(Verdict v);
// "<NAME> <VERDICT>: <text>", without the line feed; `result_name` already ends in _RESULT.
std::string result_line(std::string_view result_name, Verdict v, std::string_view text);

// One end of the run: the line, its stream, the result file (folder and name) when the gate
// keeps one, and the exit code.
struct GateEnd {
    std::string line;
    ResultStream stream = ResultStream::StdErr;
    std::optional<std::string> folder;  // created with its parents before the file is written
    std::optional<std::string> file;    // the result file's name inside the folder
    int code = EXIT_FAIL;
};

// Writes the result file (a failure to make the folder or to write is ignored), prints the
// line (a failed write is ignored too), flushes both streams and ends the process.
[[noreturn]] void end_gate(const GateEnd& end);
// Everything `end_gate` does but the end of the process: the part tests can watch.
void report_gate_end(const GateEnd& end);

// The gates whose failure writer ends the run.
enum class FailingGate : uint8_t { HopFp, HopNet, LlmHop, Save, BuildPad, Fuel, Isru, FactoryUi, Bars };

// The end a failure writer makes of the message; the folder and the HOPFP variant are read
// anew from the environment, not from the gate's record.
GateEnd failure_end(FailingGate gate, std::string_view message);

}  // namespace vesk::demo_gates
