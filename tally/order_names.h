// Name ordering.
#ifndef TALLY_ORDER_NAMES_H_
#define TALLY_ORDER_NAMES_H_

#include <cstdint>
#include <functional>

struct RunState;

// Called with (i, j) for every exchange the ordering makes.
using ExchangeObserver = std::function<void(int32_t i, int32_t j)>;

// Orders entries 1 to entry count - 1 of the tally table by their order keys
// (the first eight bytes of the name after upper-casing, as unsigned bytes):
// every pair (i, j), i < j, in increasing order of i and then j, exchanges
// the two entries through the exchange slot when entry j's key orders before
// entry i's. Pairs with an empty name are passed over, so empty entries never
// move. Leaves the exchange slot (the entry at the entry count) with an empty
// name and count 0, and changes nothing else.
void OrderNames(RunState& rs);
void OrderNames(RunState& rs, const ExchangeObserver& observe);

#endif  // TALLY_ORDER_NAMES_H_
