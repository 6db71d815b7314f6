// The reading rules of zaroru's and dadora's text files, written out again
// over a file's bytes, for the references that the tests hold the programs
// to. Nothing here uses the file layer under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace reference {

class TextRules {
public:
    explicit TextRules(std::string bytes) : text_(std::move(bytes)) {}

    // A number field: bytes 0 to 32 other than 26 are skipped, then up to
    // 32 bytes above 32 are the field. An empty field is 0; a field that is
    // not a decimal or "$" hexadecimal 32-bit number is nothing.
    std::optional<std::int32_t> number()
    {
        while (at_ < text_.size() && byte(at_) <= 32 && byte(at_) != 26)
            ++at_;
        std::string field;
        while (at_ < text_.size() && byte(at_) > 32 && field.size() < 32)
            field += text_[at_++];
        if (field.empty())
            return 0;
        std::size_t next = 0;
        const bool negative = field[0] == '-';
        if (field[0] == '+' || field[0] == '-')
            ++next;
        const bool hexadecimal = next < field.size() && field[next] == '$';
        next += hexadecimal ? 1 : 0;
        if (next == field.size())
            return std::nullopt;
        std::uint64_t value = 0;
        for (; next < field.size(); ++next) {
            const int digit = digitValue(field[next], hexadecimal);
            if (digit < 0)
                return std::nullopt;
            value = value * (hexadecimal ? 16 : 10) + static_cast<unsigned>(digit);
            if (value > (hexadecimal ? 0xFFFFFFFFull : 0x80000000ull))
                return std::nullopt;
        }
        if (hexadecimal) {
            const auto bits = static_cast<std::uint32_t>(negative ? 0u - value : value);
            return static_cast<std::int32_t>(bits);
        }
        if (!negative && value > 0x7FFFFFFF)
            return std::nullopt;
        return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                                  : static_cast<std::int64_t>(value));
    }

    // Past the next CR and a LF right behind it; in front of a 26, or at the
    // end.
    void endLine()
    {
        while (at_ < text_.size() && byte(at_) != 26) {
            if (text_[at_++] == '\r') {
                if (at_ < text_.size() && text_[at_] == '\n')
                    ++at_;
                return;
            }
        }
    }

    // The bytes up to a CR or 26 (not taken), the end, or `capacity` bytes.
    std::string line(std::size_t capacity)
    {
        std::string taken;
        while (at_ < text_.size() && taken.size() < capacity && text_[at_] != '\r' && byte(at_) != 26)
            taken += text_[at_++];
        return taken;
    }

    // The next byte, whatever it is; 26 at the end.
    unsigned character() { return at_ < text_.size() ? byte(at_++) : 26; }

private:
    unsigned byte(std::size_t index) const { return static_cast<unsigned char>(text_[index]); }

    static int digitValue(char c, bool hexadecimal)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (hexadecimal && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (hexadecimal && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::string text_;
    std::size_t at_ = 0;
};

} // namespace reference
