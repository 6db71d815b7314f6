// Every form of dadora's rounds that this build has and this processor can
// run, by name: the window's fast forms, held to its plain definition, and
// the forms of the walk, held to each other. The AVX-512 kernel compiled
// against SIMDe is among them in every build on every machine; the same
// kernel in the processor's own instructions joins it where the build has
// it and the processor has the instructions, the one condition a form
// depends on.
#pragma once

#include <vector>

#include "fastpaths.h"
#include "pairing.h"
#include "window_rounds.h"

namespace testing_support {

struct NamedWindowRoundsForm {
    const char* name;
    pairing::WindowRoundsForm form;
};

// The AVX-512 kernel in the processor's own instructions, where the build
// has it and the processor can run it.
#if BATCHCOUNTERS_AVX512
inline std::vector<NamedWindowRoundsForm> processorWindowRoundsForms()
{
    if (!fastpaths::processorHas(fastpaths::Feature::Avx512Bytes))
        return {};
    return {{"AVX-512", pairing::takeWindowRoundsAvx512}};
}
#else
inline std::vector<NamedWindowRoundsForm> processorWindowRoundsForms() { return {}; }
#endif

// The window's forms other than the plain one.
inline std::vector<NamedWindowRoundsForm> fastWindowRoundsForms()
{
    std::vector<NamedWindowRoundsForm> forms = {{"emulated AVX-512", pairing::takeWindowRoundsEmulated}};
    for (const NamedWindowRoundsForm& form : processorWindowRoundsForms())
        forms.push_back(form);
    return forms;
}

// A way for the walk to take its rounds: by the group table, or by the
// factor window in one of its forms.
struct WalkForm {
    const char* name;
    pairing::RoundForm rounds;
    pairing::WindowRoundsForm window;
};

// The group table first, then the window in every form.
inline std::vector<WalkForm> walkForms()
{
    std::vector<WalkForm> forms = {
        {"group table", pairing::RoundForm::GroupTable, pairing::takeWindowRoundsPlain},
        {"plain window", pairing::RoundForm::FactorWindow, pairing::takeWindowRoundsPlain},
    };
    for (const NamedWindowRoundsForm& window : fastWindowRoundsForms())
        forms.push_back({window.name, pairing::RoundForm::FactorWindow, window.form});
    return forms;
}

// Sets the form of the walk's rounds while it lives.
struct WalkFormSetting {
    pairing::RoundForm chosenRounds = pairing::roundForm;
    pairing::WindowRoundsForm chosenWindow = pairing::windowRoundsForm;
    explicit WalkFormSetting(const WalkForm& form)
    {
        pairing::roundForm = form.rounds;
        pairing::windowRoundsForm = form.window;
    }
    WalkFormSetting(const WalkFormSetting&) = delete;
    WalkFormSetting& operator=(const WalkFormSetting&) = delete;
    ~WalkFormSetting()
    {
        pairing::roundForm = chosenRounds;
        pairing::windowRoundsForm = chosenWindow;
    }
};

} // namespace testing_support
