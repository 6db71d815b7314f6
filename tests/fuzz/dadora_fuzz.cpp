// dadora's walk on arbitrary input files, held to the step-by-step walk, and
// its two forms of rounds to each other.
// Files whose count is not a number would stop the program; they are left
// to the whole-program cases.
//
// Input: the read sizes (fuzz_support::takeReadSizes), then the file.
#include <optional>
#include <string>
#include <vector>

#include "fault_host.h"
#include "fuzz_support.h"
#include "pairing.h"
#include "pairing_reference.h"

namespace {

// The step-by-step walk takes 2N steps; past the end of the file they are
// all alike, so a count far beyond the file's size is only run fast.
constexpr std::int64_t referenceStepLimit = 1'000'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::int32_t> readSizes = fuzz_support::takeReadSizes(data, size);
    fuzz_support::writeInput("dadora.in", data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A count that is not a number stops the program, which the
    // whole-program cases cover; in process the stop would end the fuzzer.
    const std::optional<std::int32_t> count =
        reference::TextRules(std::string(reinterpret_cast<const char*>(data), size)).number();
    if (!count)
        return 0;
    // Both forms of the walk's rounds, on the same reads.
    const pairing::RoundForm chosen = pairing::roundForm;
    std::int32_t products[2] = {};
    for (const pairing::RoundForm form : {pairing::RoundForm::GroupTable, pairing::RoundForm::FactorWindow}) {
        testing_support::FaultHost host;
        host.varyReads(readSizes);
        pairing::roundForm = form;
        pairing::readSequence();
        products[form == pairing::RoundForm::GroupTable ? 0 : 1] = pairing::product;
    }
    pairing::roundForm = chosen;
    if (products[0] != products[1])
        fuzz_support::mismatch("the two forms of the walk's rounds differ");
    if (products[0] < 0 || products[0] >= 10007)
        fuzz_support::mismatch("product outside 0 .. 10006");
    if (std::int64_t{*count} * 2 <= referenceStepLimit && reference::pairingProduct(bytes) != products[0])
        fuzz_support::mismatch("product differs from the step-by-step walk");
    return 0;
}
