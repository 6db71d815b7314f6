// Every form of dadora's rounds, by name, from the tables beside them
// (fastpaths.h), with the forms only the tests have: the AVX-512 and the
// AVX2 kernels compiled against SIMDe, in every build on every machine. A
// form whose processor features this processor lacks is listed, not run
// (runsHere).
#pragma once

#include <vector>

#include "fastpaths.h"
#include "group_table.h"
#include "pairing.h"
#include "rounds.h"
#include "window_rounds.h"

namespace testing_support {

constexpr const char* emulatedAvx512Name = "Avx512 emulated";
constexpr const char* emulatedAvx2Name = "Avx2 emulated";

// The forms of the rounds held to their plain definition: the group table
// and the window's forms.
inline std::vector<fastpaths::NamedForm<pairing::RoundsForm>> roundsForms()
{
    std::vector<fastpaths::NamedForm<pairing::RoundsForm>> forms = {
        {"group table", pairing::groupTableRounds},
        {emulatedAvx512Name, pairing::windowRoundsAvx512Emulated},
        {emulatedAvx2Name, pairing::windowRoundsAvx2Emulated},
    };
    for (const fastpaths::NamedForm<pairing::RoundsForm>& form : pairing::windowRoundsForms())
        forms.push_back(form);
    return forms;
}

// The walk's forms, held to each other: the group table first.
inline std::vector<fastpaths::NamedForm<pairing::WalkForm>> walkForms()
{
    std::vector<fastpaths::NamedForm<pairing::WalkForm>> forms = pairing::walkForms();
    forms.push_back({emulatedAvx512Name, {pairing::windowRoundsAvx512Emulated, 0}});
    forms.push_back({emulatedAvx2Name, {pairing::windowRoundsAvx2Emulated, 0}});
    return forms;
}

// Sets the form of the walk's rounds while it lives.
struct WalkFormSetting {
    pairing::WalkForm chosen = pairing::walkForm;
    explicit WalkFormSetting(const pairing::WalkForm& form) { pairing::walkForm = form; }
    WalkFormSetting(const WalkFormSetting&) = delete;
    WalkFormSetting& operator=(const WalkFormSetting&) = delete;
    ~WalkFormSetting() { pairing::walkForm = chosen; }
};

} // namespace testing_support
