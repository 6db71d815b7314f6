// The planner's program-wide tables: they start empty and zero, as at the
// start of a run.
#include <algorithm>
#include <limits>
#include <type_traits>

#include "planner.h"

namespace planner {

std::int32_t requestCount = 0;
std::int32_t capacity = 0;
RequestTable requests;
RequestTable nextUse;
LargeTable<std::int32_t> distantNextUses;
std::int64_t distinctItems = 0;
std::int32_t misses = 0;
int resultWriteError = 0;

namespace {

// The fewest bytes that hold every value of values[0 .. count-1].
unsigned widthFor(const std::int32_t* values, std::size_t count)
{
    std::int32_t least = 0;
    std::int32_t most = 0;
    for (std::size_t i = 0; i < count; ++i) {
        least = std::min(least, values[i]);
        most = std::max(most, values[i]);
    }
    const auto fits = [&](auto limits) { return least >= limits.min() && most <= limits.max(); };
    if (fits(std::numeric_limits<std::int8_t>()))
        return 1;
    return fits(std::numeric_limits<std::int16_t>()) ? 2 : 4;
}

// The wider table is made room for only as many entries as it is about to
// hold: room for as many as the narrow one had room for would take two or
// four times the bytes, which the items read so far (narrow ones, shorter
// in the file) say nothing about. The reader makes room for the rest.
template <typename Wide, typename Narrow>
void copyWidened(LargeTable<Wide>& into, LargeTable<Narrow>& from, std::size_t entries)
{
    into.reserve(entries);
    into.assign(from.begin(), from.end());
    from = LargeTable<Narrow>();
}

// Moves every entry to `newWidth` bytes, with room for `entries` of them.
void widen(RequestTable& table, unsigned newWidth, std::size_t entries)
{
    if (newWidth <= table.width)
        return;
    if (table.width == 1 && newWidth == 2)
        copyWidened(table.twoBytes, table.oneByte, entries);
    else if (table.width == 1)
        copyWidened(table.fourBytes, table.oneByte, entries);
    else
        copyWidened(table.fourBytes, table.twoBytes, entries);
    table.width = newWidth;
}

} // namespace

std::size_t RequestTable::size() const
{
    return visit([](const auto& entries) { return entries.size(); });
}

void RequestTable::clear() { *this = RequestTable(); }

void RequestTable::reserve(std::size_t count)
{
    visit([&](auto& entries) { entries.reserve(count); });
}

void RequestTable::append(const std::int32_t* values, std::size_t count)
{
    if (width < sizeof(std::int32_t))
        widen(*this, widthFor(values, count), size() + count);
    visit([&](auto& entries) {
        // Each entry is made from its value (which fits), not first zeroed.
        entries.insert(entries.end(), values, values + count);
    });
}

void RequestTable::assign(const std::vector<std::int32_t>& values)
{
    clear();
    append(values.data(), values.size());
}

std::vector<std::int32_t> RequestTable::values() const
{
    return visit([](const auto& entries) { return std::vector<std::int32_t>(entries.begin(), entries.end()); });
}

std::vector<std::int32_t> nextUsePositions()
{
    // The entries hold the distances unsigned, in whatever width.
    return nextUse.visit([](const auto& distances) {
        using Distance = std::make_unsigned_t<typename std::remove_reference_t<decltype(distances)>::value_type>;
        std::vector<std::int32_t> positions(distances.size());
        std::size_t distant = distantNextUses.size();
        for (std::size_t p = 0; p < distances.size(); ++p) {
            const auto distance = static_cast<Distance>(distances[p]);
            positions[p] = distance != 0 ? static_cast<std::int32_t>(p + distance) : distantNextUses[--distant];
        }
        return positions;
    });
}

void resetTables()
{
    requestCount = 0;
    capacity = 0;
    requests.clear();
    nextUse.clear();
    distantNextUses = LargeTable<std::int32_t>();
    distinctItems = 0;
    misses = 0;
    resultWriteError = 0;
}

} // namespace planner
