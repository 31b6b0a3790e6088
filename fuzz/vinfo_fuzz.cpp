// Feeds arbitrary bytes to the version-information record parser, twice: as
// a record of their own, and as edits to the record of this build, which
// takes the parse deep into a well-formed record even from an empty corpus.
//
// An edit is three bytes, a 16-bit offset (low byte first, taken modulo the
// record's size) and the byte to store there; one or two bytes left over cut
// the record to their value modulo its size plus one.
//
// Any failure other than EVersionInfoError aborts, as does a parse that
// breaks a promise of the parts, or (through the sanitizers) a read outside
// the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vinfo/resource.h"
#include "vinfo/vinfo.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool IsHexName(const std::string& name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

void ParseRecord(const uint8_t* data, size_t size) {
  TVersionResource resource;
  ResourceStream stream(data, size);
  AttachedStream attached(resource, stream);
  try {
    resource.FixedInfo();
  } catch (const EVersionInfoError&) {
    return;
  }
  const TVersionStringFileInfo& strings = resource.StringFileInfo();
  const TVersionVarFileInfo& translations = resource.VarFileInfo();
  Require(&resource.StringFileInfo() == &strings && &resource.VarFileInfo() == &translations);

  // UTF-8 takes at most three bytes for the two of a UTF-16 unit.
  size_t text = 0;
  for (const TVersionStringTable& table : strings) {
    Require(IsHexName(table.name()));
    text += table.name().size();
    for (const TVersionStringTable::Pair& pair : table.pairs()) {
      Require(table.Find(pair.first) == &pair.second);
      text += pair.first.size() + pair.second.size();
    }
  }
  Require(text <= size * 3 / 2);
  Require(translations.size() <= size / 4);
}

std::vector<uint8_t> EditedImageRecord(const uint8_t* data, size_t size) {
  const ResourceEntry* entry =
      FindResource(OwnModuleHandle(), kVersionResourceType, kVersionResourceId);
  Require(entry != nullptr);
  std::vector<uint8_t> record(entry->data, entry->data + entry->size);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    record[(data[i] | data[i + 1] << 8) % record.size()] = data[i + 2];
  }
  if (i < size) {
    const size_t cut = (i + 1 < size ? data[i] | data[i + 1] << 8 : data[i]) % (record.size() + 1);
    record.resize(cut);
  }
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseRecord(data, size);
  const std::vector<uint8_t> edited = EditedImageRecord(data, size);
  ParseRecord(edited.data(), edited.size());
  return 0;
}
