// The guard that stops the program at the first failure, the normal end,
// and taking over the user interrupt when the program starts.
#include <cstdlib>

#include "guard_report.h"
#include "layer.h"

namespace textfiles {

namespace {

// Runs before main in every program that links the layer, so before the
// program opens any file: every such program ends through haltProgram or
// the stop of verifyIo (stopWithReport), which live here, so this file is
// always linked in.
const bool hostTakenOver = [] {
    platform::openMissingStandardStreams();
    platform::calls.keepFailuresAsErrors();
    platform::calls.endOnInterrupt();
    return true;
}();

} // namespace

void haltProgram(int status)
{
    platform::calls.exitProcess(status);
    std::abort(); // a host whose exit returned
}

namespace detail {

void stopWithReport(GuardPoint point)
{
    char report[failureReportLength];
    formatFailureReport(pendingFailure, point, report);
    platform::writeConsole(platform::StandardStream::Output, report, failureReportLength);
    haltProgram(pendingFailure & 0xFF);
}

void formatFailureReport(std::int16_t number, GuardPoint point, char (&report)[failureReportLength])
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    static constexpr char pattern[] = "Runtime error 000 at 0000:0000.\r\n";
    static_assert(sizeof pattern - 1 == failureReportLength);
    std::memcpy(report, pattern, failureReportLength);
    const auto decimal = static_cast<unsigned>(static_cast<std::uint16_t>(number));
    report[14] = static_cast<char>('0' + decimal / 100 % 10);
    report[15] = static_cast<char>('0' + decimal / 10 % 10);
    report[16] = static_cast<char>('0' + decimal % 10);
    for (int digit = 0; digit < 4; ++digit) {
        const int shift = 12 - 4 * digit;
        report[21 + digit] = hexDigits[point.segment >> shift & 0xF];
        report[26 + digit] = hexDigits[point.offset >> shift & 0xF];
    }
}

} // namespace detail
} // namespace textfiles
