// Code made for each value of a small count, reached from a count known
// only while the program runs: the play of a tree of each height, straight
// code with no loop over the levels, and the play of each number of few
// tracks, a register for each group of lanes. withConstant calls
// use.template operator()<Value>() with Value equal to `value`, through a
// table of one call for each value from First to Last (a jump table).
#pragma once

#include <array>
#include <cassert>
#include <type_traits>
#include <utility>

namespace planner {

template <unsigned Value, typename Use>
decltype(auto) callWithConstant(Use& use)
{
    return use.template operator()<Value>();
}

template <unsigned First, unsigned Last, typename Use>
decltype(auto) withConstant(unsigned value, Use&& use)
{
    static_assert(First <= Last);
    assert(value >= First && value <= Last);
    using Plain = std::remove_reference_t<Use>;
    using Result = decltype(use.template operator()<First>());
    static constexpr auto calls = []<unsigned... Offsets>(std::integer_sequence<unsigned, Offsets...>)
    {
        return std::array<Result (*)(Plain&), sizeof...(Offsets)>{&callWithConstant<First + Offsets, Plain>...};
    }
    (std::make_integer_sequence<unsigned, Last - First + 1>{});
    return calls[value - First](use);
}

} // namespace planner
