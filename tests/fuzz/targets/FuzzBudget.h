// What one input of a reader cost, measured around the call that reads it,
// and the check of that cost against the reader's row of the budget table
// (Files/State/Reader_Budget.h).  The libFuzzer entry and the corpus replay
// of `make test` measure every input this way, and an input past its row is
// a finding: its text names the row, the input's size and what it cost.
//
// The heap is counted as the process asks for it, the third-party
// libraries' blocks included: under a sanitizer (the libFuzzer programs,
// `make test-asan`) through the sanitizer's malloc and free hooks, elsewhere
// (the replay of `make test`) by this file's own malloc, free and their
// kin, which count each block's usable size and hand it to the C library.
// A block of the memory manager that is mapped rather than asked of malloc
// (the game data file read whole) is counted by the manager's own peak.
// Time is the processor time of the whole process (every thread: a reader
// may decode on a thread of its own), not the time on the wall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/State/Reader_Budget.h"

namespace Fuzz {

struct Cost {
    uint64_t inputBytes = 0;
    // What the target counted as the output the data was shown to hold
    // (decoded pixels, samples, bytes written), in bytes.
    uint64_t outputBytes = 0;
    // The most heap in use at once during the call, above what was in use
    // when it began.
    int64_t peakBytes = 0;
    // Processor seconds of the process over the call.
    double seconds = 0;
    // Blocks asked for during the call: a count of work that does not
    // depend on the machine's speed or load.
    uint64_t allocations = 0;
};

// Whether this build counts the heap (false only where neither a sanitizer's
// hooks nor the malloc of this file are in the program).
bool Budget_CountsHeap();

// Starts the measure of one input of `inputBytes` bytes.  One measure runs
// at a time.  With a row, a watch runs beside the input: once its processor
// time passes the most its row allows an input of its size, whatever output
// it shows (ReaderBudget_SecondsAtMost), the input is a finding at once,
// without waiting for its end (Budget_SetWatchSink).
void Budget_Begin(size_t inputBytes, const CReaderBudget* row = nullptr);
// What the watch does with such a finding (on its own thread): by default
// it prints it on standard error and aborts the process; a replay's child
// passes it to its parent and ends.
void Budget_SetWatchSink(void (*sink)(const std::string& finding));
// Called by an input's own thread after its measure has ended: when the
// watch has reported the input, it waits there for the watch to end the
// process, so that the input is reported once.
void Budget_AwaitWatch();
// Counts `bytes` of output the input was shown to hold; called by a target
// once its reader has answered.
void Budget_Output(uint64_t bytes);
// Ends the measure.
Cost Budget_End();

// Empty when the cost is within the row, else the finding: "the input of
// <n> bytes to <reader> took <cost>, past its row: <bound> (<row>)".
std::string Budget_Check(const CReaderBudget& row, const Cost& cost);
// One line of what an input cost and what its row allows (the measures
// printed when FUZZ_BUDGET_LOG is set).
std::string Budget_Describe(const CReaderBudget& row, const Cost& cost);

// How a measure is reported, from FUZZ_BUDGET_LOG in the environment:
// unset, only a finding is; "1" (or anything else), every input's cost is
// printed on standard error; "measure", the same, and an input past its row
// is printed as a finding but does not stop the run (to measure a folder of
// files against the table).
enum class BudgetLog { kFindings, kEvery, kMeasure };
BudgetLog Budget_Log();

// Measures one call of `target` on the bytes and checks it against the
// reader's row; a cost past the row prints the finding on standard error and
// aborts the process (the fuzzer keeps the input; the replay names it).  A
// reader without a row is a mistake of the caller's and aborts at once.
int Budget_Run(const char* reader, int (*target)(const uint8_t*, size_t), const uint8_t* data, size_t size);

// Within its life, a span of a target's call that is the harness's own work
// rather than the reader's (a LAN role brought back after an input took the
// game out of it): neither its processor time nor the heap it takes or
// gives back count.  Without a measure running it does nothing.
class BudgetPause {
public:
    BudgetPause();
    ~BudgetPause();
    BudgetPause(const BudgetPause&) = delete;
    BudgetPause& operator=(const BudgetPause&) = delete;

private:
    bool active_;
};

// Within its life, a span of a target's call in which one reader of the
// several the target calls reads the input (buffer_load among the buffer
// target's calls): the span is measured on its own, against that reader's
// row, and counts toward the whole input's measure as well.  A span past
// its row is a finding of the input (Budget_Findings).  Spans do not nest,
// and no pause runs inside one.  Without a measure running it does nothing.
class BudgetSpan {
public:
    BudgetSpan(const char* reader, size_t inputBytes);
    ~BudgetSpan();
    BudgetSpan(const BudgetSpan&) = delete;
    BudgetSpan& operator=(const BudgetSpan&) = delete;

private:
    const CReaderBudget* row_;
    bool active_;
    size_t inputBytes_;
    int64_t base_ = 0, outerPeak_ = 0;
    uint64_t blocks_ = 0;
    double start_ = 0;
};

// The findings of an input measured against the row: its own cost's
// (Budget_Check) and its spans', one a line; empty when within them all.
std::string Budget_Findings(const CReaderBudget& row, const Cost& cost);

}  // namespace Fuzz
