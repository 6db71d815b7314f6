// A second baseline for zaroru: reads "zaroru.in" line by line through the
// same file layer, exactly as zaroru reads it (the count, then each entry
// and its line end), and keeps nothing.
#include "textfiles/textfiles.h"

int main()
{
    using namespace textfiles;
    TextFile input;
    assignFile(input, "zaroru.in");
    openForReading(input);
    verifyIo({0, 1});
    const std::int32_t count = readInteger(input);
    endReadLine(input);
    std::uint32_t lengths = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        lengths += readBoundedString<25>(input).length;
        endReadLine(input);
        verifyIo({0, 2});
    }
    closeFile(input);
    haltProgram(lengths == 0 ? 1 : 0);
}
