#include "order_names.h"

#include <string_view>
#include <utility>
#include <vector>

#include "run_state.h"
#include "tally_table.h"

namespace {

// The order key of a name and where its entry stood. The key is the first
// eight bytes of the name upper-cased, packed big-endian so that comparing
// the numbers compares the bytes as unsigned values; a key that is the
// beginning of another, longer one orders first (plain lexicographic order).
// An empty name gets a key above every other, so it never orders first.
struct Item {
  uint64_t bytes = ~uint64_t{0};
  uint8_t length = 0xff;
  int32_t origin = 0;

  bool operator<(const Item& other) const {
    return bytes != other.bytes ? bytes < other.bytes : length < other.length;
  }
  bool empty() const { return length == 0xff; }
};

constexpr std::size_t kKeyLength = 8;

Item ItemOf(std::string_view name, int32_t origin) {
  Item item;
  item.origin = origin;
  if (name.empty()) return item;
  item.bytes = 0;
  item.length = static_cast<uint8_t>(name.size() < kKeyLength ? name.size() : kKeyLength);
  for (std::size_t k = 0; k < item.length; ++k)
    item.bytes |= uint64_t{static_cast<unsigned char>(UpperCase(name[k]))} << (56 - 8 * k);
  return item;
}

}  // namespace

void OrderNames(RunState& rs) { OrderNames(rs, nullptr); }

// The exchanges are made on the keys alone, each key formed once; the
// entries then move to their new places in one step. Whole entries moving
// through the exchange slot at every exchange would end the same way.
void OrderNames(RunState& rs, const ExchangeObserver& observe) {
  TallyTable& t = rs.table;
  const int32_t slot = t.entry_count;
  const int32_t last = slot - 1;

  std::vector<Item> items(static_cast<std::size_t>(slot));
  for (int32_t i = 1; i <= last; ++i) items[i] = ItemOf(t[i].name, i);

  for (int32_t i = 1; i <= last; ++i) {
    Item at_i = items[i];
    if (at_i.empty()) continue;  // an empty entry stays where it is
    for (int32_t j = i + 1; j <= last; ++j) {
      if (!(items[j] < at_i)) continue;  // so an empty entry j never moves
      std::swap(at_i, items[j]);
      if (observe) observe(i, j);
    }
    items[i] = at_i;
  }

  std::vector<countrec> moved(static_cast<std::size_t>(slot));
  for (int32_t i = 1; i <= last; ++i) moved[i] = std::move(t[items[i].origin]);
  for (int32_t i = 1; i <= last; ++i) t[i] = std::move(moved[i]);
  t[slot] = countrec{};
}
