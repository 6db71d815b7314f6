// The faults of the tests' misbehaving file system, in the two forms they
// are written in: a case's directive ("fault read NAME OFFSET ERR") and
// faulty_fs's argument ("read-fault=NAME:OFFSET:ERR"). One table says each
// kind's words and what its arguments are, and one parser reads both forms,
// so that the case runner and faulty_fs cannot disagree about a fault.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fault_words {

enum class Kind { VariedReads, ReadFault, WriteFault, Space, CloseFault };

// What one argument of a fault stands for.
enum class Role { Name, Offset, Bytes, Error, Seed };

struct Fault {
    Kind kind = Kind::VariedReads;
    std::string name;        // the file it hits, by its name in the backing folder
    std::int64_t amount = 0; // Offset or Bytes
    int error = 0;           // the errno the call fails with
    std::uint32_t seed = 0;  // the read sizes' seed
};

struct KindWords {
    Kind kind;
    const char* directive; // the word behind "fault" in a case
    const char* argument;  // the word in front of "=" for faulty_fs
    std::vector<Role> roles;
};

inline const std::vector<KindWords>& kinds()
{
    static const std::vector<KindWords> table = {
        {Kind::VariedReads, "varied-reads", "varied-reads", {Role::Seed}},
        {Kind::ReadFault, "read", "read-fault", {Role::Name, Role::Offset, Role::Error}},
        {Kind::WriteFault, "write", "write-fault", {Role::Name, Role::Error}},
        {Kind::Space, "space", "space", {Role::Name, Role::Bytes}},
        {Kind::CloseFault, "close", "close-fault", {Role::Name, Role::Error}},
    };
    return table;
}

struct ErrnoName {
    const char* name;
    int number;
};
inline constexpr ErrnoName errnoNames[] = {
    {"EIO", EIO}, {"ENXIO", ENXIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EROFS", EROFS}};

inline std::optional<int> errnoNamed(const std::string& name)
{
    for (const ErrnoName& known : errnoNames)
        if (name == known.name)
            return known.number;
    return std::nullopt;
}

inline const char* errnoName(int number)
{
    for (const ErrnoName& known : errnoNames)
        if (number == known.number)
            return known.name;
    return "?";
}

// A decimal number of at most 18 digits, so that it fits any field here.
inline std::optional<std::int64_t> decimal(const std::string& word)
{
    if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(word);
}

// Reads the arguments of a kind, in the kind's order of roles.
inline std::optional<Fault> faultOf(const KindWords& kind, const std::vector<std::string>& arguments)
{
    if (arguments.size() != kind.roles.size())
        return std::nullopt;
    Fault fault;
    fault.kind = kind.kind;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (kind.roles[i] == Role::Name) {
            fault.name = word;
        } else if (kind.roles[i] == Role::Error) {
            const std::optional<int> number = errnoNamed(word);
            if (!number)
                return std::nullopt;
            fault.error = *number;
        } else {
            const std::optional<std::int64_t> value = decimal(word);
            if (!value || (kind.roles[i] == Role::Seed && *value > UINT32_MAX))
                return std::nullopt;
            if (kind.roles[i] == Role::Seed)
                fault.seed = static_cast<std::uint32_t>(*value);
            else
                fault.amount = *value;
        }
    }
    return fault;
}

// A case's words behind "fault": the kind's directive word and its
// arguments.
inline std::optional<Fault> fromDirective(const std::vector<std::string>& words)
{
    if (words.empty())
        return std::nullopt;
    for (const KindWords& kind : kinds())
        if (words[0] == kind.directive)
            return faultOf(kind, std::vector<std::string>(words.begin() + 1, words.end()));
    return std::nullopt;
}

// faulty_fs's argument: KIND=ARG:ARG:...
inline std::optional<Fault> fromArgument(const std::string& text)
{
    const std::size_t equals = text.find('=');
    const std::string word = text.substr(0, equals);
    std::vector<std::string> arguments;
    if (equals != std::string::npos) {
        std::size_t from = equals + 1;
        for (std::size_t colon = 0; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
            arguments.push_back(text.substr(from, colon - from));
        arguments.push_back(text.substr(from));
    }
    for (const KindWords& kind : kinds())
        if (word == kind.argument)
            return faultOf(kind, arguments);
    return std::nullopt;
}

// The fault as faulty_fs's argument.
inline std::string argumentOf(const Fault& fault)
{
    for (const KindWords& kind : kinds()) {
        if (kind.kind != fault.kind)
            continue;
        std::string text = kind.argument;
        for (std::size_t i = 0; i < kind.roles.size(); ++i) {
            text += i == 0 ? "=" : ":";
            switch (kind.roles[i]) {
            case Role::Name: text += fault.name; break;
            case Role::Offset:
            case Role::Bytes: text += std::to_string(fault.amount); break;
            case Role::Error: text += errnoName(fault.error); break;
            case Role::Seed: text += std::to_string(fault.seed); break;
            }
        }
        return text;
    }
    return {};
}

} // namespace fault_words
