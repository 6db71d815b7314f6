// The step that links each request to the next one of its item
// (next_use.cpp), found from the later end: as the requests come, each one
// looks up the one before it of its item (previous_requests.h), whose next
// use it is. What the count needs of that link is the request's fit: the
// latest end a track may have to keep the item cached from its previous
// request on, that position plus one; or 0 where the request asks for no
// track: a first request, and a repeat of the request just before, which
// hits without one (those are counted apart, as repeats).
#pragma once

#include <cstddef>
#include <cstdint>

namespace planner {

// The links made, from startLinkingRequests to finishLinkingRequests.
struct NextUseLinks {
    std::uint32_t linked = 0; // requests linked, from position 0 on
    std::int64_t repeats = 0; // of them, repeats of the request just before
};

void startLinkingRequests();
// Turns the next `count` items, in request order, into their fits, in
// place. Needs requestCount; the positions stay below it.
void buildNextUse(std::int32_t* items, std::size_t count);
// How many requests are linked so far.
std::uint32_t requestsLinked();
NextUseLinks finishLinkingRequests();

} // namespace planner
