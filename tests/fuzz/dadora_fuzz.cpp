// dadora's walk on arbitrary input files, held to the step-by-step walk, and
// its rounds by every form (the group table, the plain definition, and the
// factor window's AVX-512 and AVX2 kernels compiled against SIMDe and,
// where the processor has them, in its own instructions) to each other, so
// that the fuzzer reaches the kernels' code on every machine.
// Files whose count is not a number would stop the program; they are left
// to the whole-program cases.
//
// Input: the read sizes (fuzz_support::takeReadSizes), then the file.
#include <optional>
#include <string>
#include <vector>

#include "fastpaths.h"
#include "fault_host.h"
#include "fuzz_support.h"
#include "pairing.h"
#include "pairing_forms.h"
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
    // Every form of the walk's rounds, on the same reads.
    static const std::vector<fastpaths::NamedForm<pairing::WalkForm>> forms = testing_support::walkForms();
    std::vector<std::int32_t> products;
    products.reserve(forms.size());
    for (const fastpaths::NamedForm<pairing::WalkForm>& form : forms) {
        if (!form.runsHere)
            continue;
        testing_support::FaultHost host;
        host.varyReads(readSizes);
        const testing_support::WalkFormSetting setting(form.form);
        pairing::readSequence();
        products.push_back(pairing::product);
    }
    for (const std::int32_t product : products)
        if (product != products[0])
            fuzz_support::mismatch("the forms of the walk's rounds differ");
    if (products[0] < 0 || products[0] >= 10007)
        fuzz_support::mismatch("product outside 0 .. 10006");
    if (std::int64_t{*count} * 2 <= referenceStepLimit && reference::pairingProduct(bytes) != products[0])
        fuzz_support::mismatch("product differs from the step-by-step walk");
    return 0;
}
