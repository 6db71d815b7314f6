// A fixture for the host tests that open real files in a scratch folder,
// shared by the POSIX and the Windows host's tests.
#pragma once

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace testing_support {

class RealFiles : public ::testing::Test {
protected:
    void SetUp() override { textfiles::pendingFailure = 0; }
    void TearDown() override { textfiles::pendingFailure = 0; }

    // The failure that opening `name` leaves pending.
    static std::int16_t openingFails(const char* name, bool forWriting)
    {
        using namespace textfiles;
        pendingFailure = 0;
        TextFile file;
        assignFile(file, name);
        forWriting ? openForWriting(file) : openForReading(file);
        const std::int16_t number = pendingFailure;
        pendingFailure = 0;
        if (file.mode != FileMode::Closed)
            closeFile(file);
        return number;
    }

    ScratchFolder folder;
};

} // namespace testing_support
