// The program's resource table: read-only records that the build places in
// the executable image, each under a directory entry that names it by type,
// id and language.
//
// The table is the ELF section "vornak_rsrc": an array of pointers to the
// directory entries, one from each object that adds an entry with
// VORNAK_IN_RESOURCE_TABLE. Pointers, not the entries themselves, so that the
// compiler's alignment of each object leaves no gap between them. An image
// linked without any such object has an empty table, and every lookup in it
// fails.
//
// Only the program's own image has a table: it goes by the module handle that
// OwnModuleHandle returns, and no other handle names any image.
#ifndef TALLY_VINFO_RESOURCE_H_
#define TALLY_VINFO_RESOURCE_H_

#include <cstddef>
#include <cstdint>

// Names an executable image; unsigned and pointer-sized.
using ModuleHandle = uintptr_t;

// The resource type of a version-information record.
inline constexpr uint32_t kVersionResourceType = 16;

// One directory entry. `data` points to `size` bytes that stay valid and
// unchanged for the life of the process.
struct ResourceEntry {
  uint32_t type;
  uint32_t id;
  uint32_t language;
  uint32_t size;
  const uint8_t* data;
};

// Adds a directory entry to the program's resource table:
//   const ResourceEntry kEntry = {...};
//   VORNAK_IN_RESOURCE_TABLE const ResourceEntry* const kEntryInTable = &kEntry;
// The pointer is kept even though no code refers to it.
#define VORNAK_IN_RESOURCE_TABLE [[gnu::used, gnu::retain, gnu::section("vornak_rsrc")]]

// The handle of the program's own image: 0.
ModuleHandle OwnModuleHandle();

// Returns the first entry of type `type` and id `id` in the table of the image
// that `module` names, whatever its language; nullptr when there is none or
// when `module` names no image.
const ResourceEntry* FindResource(ModuleHandle module, uint32_t type, uint32_t id);

// A read-only stream over bytes that belong to someone else, such as the data
// of a resource. The bytes must outlive the stream.
class ResourceStream {
 public:
  // A stream over nothing.
  ResourceStream() = default;
  ResourceStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  ResourceStream(const ResourceStream&) = delete;
  ResourceStream& operator=(const ResourceStream&) = delete;

  size_t size() const { return size_; }
  size_t position() const { return position_; }

  // Moves to `position`; a position beyond the end moves to the end.
  void Seek(size_t position) { position_ = position < size_ ? position : size_; }

  // Copies up to `count` bytes from the position to `out` and moves past them.
  // Returns the number copied, less than `count` only at the end.
  size_t Read(uint8_t* out, size_t count);

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
};

#endif  // TALLY_VINFO_RESOURCE_H_
