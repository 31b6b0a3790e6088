#include "vinfo/resource.h"

#include <cstring>

// The bounds of the section that holds the table, provided by the linker when
// the section exists. Weak, so that an image without any entry still links:
// both are then null.
extern "C" {
extern const ResourceEntry* const __start_vornak_rsrc[] __attribute__((weak));
extern const ResourceEntry* const __stop_vornak_rsrc[] __attribute__((weak));
}

ModuleHandle OwnModuleHandle() { return 0; }

const ResourceEntry* FindResource(ModuleHandle module, uint32_t type, uint32_t id) {
  if (module != OwnModuleHandle()) return nullptr;
  // Counted through integers: the two bounds are distinct symbols, and the
  // compiler may take a pointer into one never to reach the other.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(__start_vornak_rsrc);
  const uintptr_t end = reinterpret_cast<uintptr_t>(__stop_vornak_rsrc);
  const size_t count = (end - begin) / sizeof(const ResourceEntry*);
  for (size_t i = 0; i < count; ++i) {
    const ResourceEntry* entry = __start_vornak_rsrc[i];
    if (entry->type == type && entry->id == id) return entry;
  }
  return nullptr;
}

size_t ResourceStream::Read(uint8_t* out, size_t count) {
  const size_t left = size_ - position_;
  if (count > left) count = left;
  if (count > 0) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return count;
}
