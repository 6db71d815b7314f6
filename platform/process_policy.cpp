// The rules for the process's own calls above the raw host calls: the
// entropy, drawn again when a signal interrupted the draw, and the threads.
#include "host_policy.h"

namespace platform {

namespace {

// Where the system gives no entropy: any odd value seeds a hash as well,
// only one that a file could be made against.
constexpr std::uint64_t fixedEntropy = 0x9E3779B97F4A7C15;

} // namespace

std::uint64_t drawEntropy()
{
    std::uint64_t drawn = 0;
    ErrorCode refusal = 0;
    do
        refusal = calls.fillWithEntropy(&drawn, sizeof drawn);
    while (refusal == interrupted);
    return refusal == 0 ? drawn : fixedEntropy;
}

bool startThread(ThreadStart& start, ThreadHandle& thread) { return calls.startThread(start, thread) == 0; }

void joinThread(ThreadHandle thread) { calls.joinThread(thread); }

} // namespace platform
