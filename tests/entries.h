// A tally-table entry as the tests compare it: its name and count, printed
// as `"name" count` when an expectation fails.
#ifndef TESTS_ENTRIES_H_
#define TESTS_ENTRIES_H_

#include <cstdint>
#include <ostream>
#include <string>

struct Entry {
  std::string name;
  int32_t count;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << '"' << e.name << "\" " << e.count;
}

#endif  // TESTS_ENTRIES_H_
