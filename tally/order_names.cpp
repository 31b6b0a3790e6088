#include "order_names.h"

#include <string_view>
#include <utility>
#include <vector>

#include "run_state.h"
#include "tally_table.h"

namespace {

// The order key of a name: its first eight bytes upper-cased, packed
// big-endian so that comparing the numbers compares the bytes as unsigned
// values. A key that is the beginning of another, longer one orders first
// (plain lexicographic order); length 0 marks an empty name.
struct OrderKey {
  uint64_t bytes = 0;
  uint8_t length = 0;

  bool operator<(const OrderKey& other) const {
    return bytes != other.bytes ? bytes < other.bytes : length < other.length;
  }
};

constexpr std::size_t kKeyLength = 8;

OrderKey KeyOf(std::string_view name) {
  OrderKey key;
  key.length = static_cast<uint8_t>(name.size() < kKeyLength ? name.size() : kKeyLength);
  for (std::size_t k = 0; k < key.length; ++k)
    key.bytes |= uint64_t{static_cast<unsigned char>(UpperCase(name[k]))} << (56 - 8 * k);
  return key;
}

}  // namespace

void OrderNames(RunState& rs) { OrderNames(rs, nullptr); }

void OrderNames(RunState& rs, const ExchangeObserver& observe) {
  TallyTable& t = rs.table;
  const int32_t slot = t.entry_count;
  const int32_t last = slot - 1;

  // Every key is formed once and moves with its entry.
  std::vector<OrderKey> key(static_cast<std::size_t>(slot));
  for (int32_t i = 1; i <= last; ++i) key[i] = KeyOf(t[i].name);

  for (int32_t i = 1; i <= last; ++i) {
    if (key[i].length == 0) continue;  // an empty entry stays where it is
    for (int32_t j = i + 1; j <= last; ++j) {
      if (key[j].length == 0 || !(key[j] < key[i])) continue;
      // Whole entries move through the exchange slot; the names are moved,
      // not copied.
      t[slot] = std::move(t[i]);
      t[i] = std::move(t[j]);
      t[j] = std::move(t[slot]);
      std::swap(key[i], key[j]);
      if (observe) observe(i, j);
    }
  }
  t[slot] = countrec{};
}
