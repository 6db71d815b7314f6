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

// `itemsExpected`: how many distinct items beyond 65535 the links may
// meet, a hint for the size of their first table (wideItemsAtMost).
void startLinkingRequests(std::uint64_t itemsExpected = 0);
// Turns the next `count` items, in request order, into their fits, in
// place. Needs requestCount; the positions stay below it.
void buildNextUse(std::int32_t* items, std::size_t count);
// How many requests are linked so far.
std::uint32_t requestsLinked();
NextUseLinks finishLinkingRequests();

// The links shared out among threads, for the count on several processors
// (parallel_count.cpp): each thread that links owns the items of one share
// and keeps their previous requests, so that the lookups of many items,
// each waiting on memory, are made at once.
struct SharedLinks;
SharedLinks* startSharedLinks(unsigned owners, std::uint64_t itemsExpected = 0);
// Makes the table of one owner, before its first link: each owner's thread
// makes its own, so that the tables are set up at once, while the file is
// already being read.
void prepareOwnedLinks(SharedLinks& links, unsigned owner);
// How many items beyond 65535 a file's `itemBytes` bytes of items can
// hold, and of `count` requests: for the first size of the table of their
// previous requests.
std::uint64_t wideItemsAtMost(std::uint64_t itemBytes, std::uint64_t count);
void finishSharedLinks(SharedLinks* links);
// Which share an item is in: a multiply-shift hash of the item, scaled to
// the owners (Lemire's multiply-and-shift range reduction), by a multiplier
// drawn per run.
struct OwnerHash {
    std::uint32_t multiplier = 1;
    std::uint32_t owners = 1;
};
OwnerHash ownerHashOf(const SharedLinks& links);
inline std::uint8_t ownerOf(const OwnerHash& hash, std::int32_t item)
{
    const std::uint32_t mixed = static_cast<std::uint32_t>(item) * hash.multiplier;
    return static_cast<std::uint8_t>((std::uint64_t{mixed} * hash.owners) >> 32);
}
// buildNextUse for the `count` requests of a block that `owner` owns, the
// block's first at position `base`: `places` holds their places in the
// block, in order, and takes their fits in their stead.
void linkOwnedRequests(SharedLinks& links, unsigned owner, const std::int32_t* items, std::int32_t* places,
                       std::size_t count, std::uint32_t base);
// The links made, when every owner is done: the repeats of them all.
NextUseLinks finishOwnedLinks(SharedLinks& links, std::uint32_t linked);
// Links the item 0 of the requests the file claims but does not hold, at
// `position`, once every owner is done; returns its fit.
std::int32_t linkOwnedItemZero(SharedLinks& links, std::uint32_t position);

} // namespace planner
