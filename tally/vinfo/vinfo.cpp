// The version-information record. Every number is little-endian; every offset
// is counted from the start of the record.
//
// Block (every part of the record is one):
//    u16     length        of the whole block: header, value and children
//    u16     value_length  String: UTF-16 characters with the closing zero;
//                          Var: bytes; root: 52; the other blocks: 0
//    u16     type          1: text value, 0: raw bytes
//    u16[]   key           UTF-16 characters closed by a zero character
//    zero bytes up to the next multiple of 4
//    value
//    zero bytes up to the next multiple of 4
//    children, each starting at a multiple of 4, up to start + length
//
// Root block, key "VS_VERSION_INFO", value the fixed information:
//    +0   u32  signature 0xFEEF04BD
//    +4   u32  structure version
//    +8   u32  file version     major << 16 | minor
//    +12  u32  file version     release << 16 | build
//    +16  u32  product version  major << 16 | minor
//    +20  u32  product version  release << 16 | build
//    +24  u32  file flags mask
//    +28  u32  file flags
//    +32  u32  file OS
//    +36  u32  file type
//    +40  u32  file subtype
//    +44  u32  file date, high 32 bits
//    +48  u32  file date, low 32 bits
//  and as children:
//    "StringFileInfo"   children: string tables, each keyed by its name of
//                       eight hex digits (language and code page), with one
//                       String child per pair: key, value the text
//    "VarFileInfo"      children: Var blocks; the one keyed "Translation"
//                       holds u16 language, u16 code page pairs
//
// The root's children may come in either order.
//
// The parse reads every block within its parent (the root within the record)
// and every part of a block within the block, so no read leaves the record.
// A block holds at least its header and a key's closing zero, so each step
// moves on by 8 bytes or more and every loop ends; nothing is allocated but
// for text and pairs already read.
//
// Choices made where the format leaves room:
//  - the root's value is always the 52 bytes of the fixed information, whatever
//    its value length says; its key, its type and the structure version are
//    not checked, the signature is;
//  - the value length of the other container blocks is honoured: their
//    children follow their value (of value length characters for type 1,
//    bytes for type 0);
//  - a String's value is read up to its closing zero; only a value length of 0
//    stops it from being read;
//  - a Var's value length, in bytes, gives its number of pairs; 1 to 3 bytes
//    left over hold no pair and are ignored;
//  - types are not checked, only used to size a container's value;
//  - root children with another key, and Var blocks with another key than
//    "Translation", are skipped; several "StringFileInfo", "VarFileInfo" or
//    "Translation" blocks all add their contents, in stored order;
//  - two string tables of the same name are both kept;
//  - text is converted from UTF-16 to UTF-8; a lone surrogate becomes U+FFFD;
//  - bytes after the root block are ignored.
#include "vinfo/vinfo.h"

#include <cstdio>

namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kHeaderSize = 6;
constexpr size_t kFixedInfoSize = 52;

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

uint16_t DecodeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t DecodeU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string Format(const char* format, size_t a, size_t b = 0, size_t c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// `text` in double quotes for a message: printable ASCII as it is, other bytes
// as \xNN, cut after 40 bytes.
std::string Quote(std::string_view text) {
  constexpr size_t kMax = 40;
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < kMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      quoted += escaped;
    }
  }
  quoted += text.size() > kMax ? "\"..." : "\"";
  return quoted;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A block's header and the offsets of its parts.
struct Block {
  size_t start = 0;
  size_t end = 0;  // start + length
  uint16_t value_length = 0;
  uint16_t type = 0;
  std::string key;
  size_t value = 0;  // the first multiple of 4 after the key
};

// Reads one record from a stream. Every read names the offset past which it
// must not go; crossing it is a failure.
class RecordParser {
 public:
  explicit RecordParser(ResourceStream& stream) : stream_(stream) {}

  void Parse(TVersionFixedInfo& fixed, TVersionStringFileInfo& strings,
             TVersionVarFileInfo& translations);

 private:
  // Reads `count` bytes at `offset` to `out`; `what` names them in a failure.
  void ReadAt(size_t offset, size_t count, size_t limit, uint8_t* out, const char* what);
  uint16_t ReadU16(size_t offset, size_t limit, const char* what);
  // UTF-16 text closed by a zero character from `offset`; sets `*next` to the
  // offset after the zero.
  std::string ReadText(size_t offset, size_t limit, const char* what, size_t* next);
  // The block at `start`, which must end by `limit`; `parent` names the
  // limit in a failure.
  Block ReadBlock(size_t start, size_t limit, const char* parent);
  // The offset of a container block's first child.
  size_t FirstChild(const Block& block) const;

  void ParseStringFileInfo(const Block& block, TVersionStringFileInfo& strings);
  void ParseStringTable(const Block& block, TVersionStringFileInfo& strings);
  void ParseVarFileInfo(const Block& block, TVersionVarFileInfo& translations);

  ResourceStream& stream_;
};

void RecordParser::ReadAt(size_t offset, size_t count, size_t limit, uint8_t* out,
                          const char* what) {
  bool whole = offset <= limit && count <= limit - offset;
  if (whole) {
    stream_.Seek(offset);
    whole = stream_.Read(out, count) == count;
  }
  if (!whole) {
    throw EVersionInfoError(std::string("Read past end of version information: ") + what +
                            Format(" at offset %zu", offset));
  }
}

uint16_t RecordParser::ReadU16(size_t offset, size_t limit, const char* what) {
  uint8_t bytes[2];
  ReadAt(offset, 2, limit, bytes, what);
  return DecodeU16(bytes);
}

std::string RecordParser::ReadText(size_t offset, size_t limit, const char* what, size_t* next) {
  std::string text;
  for (;;) {
    const uint16_t unit = ReadU16(offset, limit, what);
    offset += 2;
    if (unit == 0) break;
    uint32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      c = 0xFFFD;
      if (unit <= 0xDBFF) {
        const uint16_t low = ReadU16(offset, limit, what);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((static_cast<uint32_t>(unit - 0xD800) << 10) | (low - 0xDC00));
          offset += 2;
        }
      }
    }
    AppendUtf8(text, c);
  }
  *next = offset;
  return text;
}

Block RecordParser::ReadBlock(size_t start, size_t limit, const char* parent) {
  uint8_t header[kHeaderSize];
  ReadAt(start, kHeaderSize, limit, header, "block header");
  Block block;
  block.start = start;
  const size_t length = DecodeU16(header);
  block.value_length = DecodeU16(header + 2);
  block.type = DecodeU16(header + 4);
  block.end = start + length;
  if (block.end > limit) {
    throw EVersionInfoError(
        Format("Version information block at offset %zu, length %zu, runs past ", start, length) +
        parent + Format(" at offset %zu", limit));
  }
  if (length < kHeaderSize) {
    throw EVersionInfoError(
        Format("Version information block at offset %zu is shorter than its header: length %zu",
               start, length));
  }
  size_t key_end = 0;
  block.key = ReadText(start + kHeaderSize, block.end, "key character", &key_end);
  block.value = Align4(key_end);
  return block;
}

size_t RecordParser::FirstChild(const Block& block) const {
  const size_t value_bytes = block.type == 1 ? 2 * size_t{block.value_length} : block.value_length;
  return Align4(block.value + value_bytes);
}

void RecordParser::Parse(TVersionFixedInfo& fixed, TVersionStringFileInfo& strings,
                         TVersionVarFileInfo& translations) {
  const Block root = ReadBlock(0, stream_.size(), "the end of the record");

  uint8_t f[kFixedInfoSize];
  ReadAt(root.value, kFixedInfoSize, root.end, f, "fixed information");
  const uint32_t signature = DecodeU32(f);
  if (signature != kFixedInfoSignature) {
    throw EVersionInfoError(
        Format("Bad version information signature 0x%08zX at offset %zu", signature, root.value));
  }
  const uint32_t file_ms = DecodeU32(f + 8);
  const uint32_t file_ls = DecodeU32(f + 12);
  const uint32_t product_ms = DecodeU32(f + 16);
  const uint32_t product_ls = DecodeU32(f + 20);
  fixed.file_version = {static_cast<uint16_t>(file_ms >> 16), static_cast<uint16_t>(file_ms),
                        static_cast<uint16_t>(file_ls >> 16), static_cast<uint16_t>(file_ls)};
  fixed.product_version = {
      static_cast<uint16_t>(product_ms >> 16), static_cast<uint16_t>(product_ms),
      static_cast<uint16_t>(product_ls >> 16), static_cast<uint16_t>(product_ls)};
  fixed.file_flags_mask = DecodeU32(f + 24);
  fixed.file_flags = DecodeU32(f + 28);
  fixed.file_os = DecodeU32(f + 32);
  fixed.file_type = DecodeU32(f + 36);
  fixed.file_subtype = DecodeU32(f + 40);
  fixed.file_date = (static_cast<uint64_t>(DecodeU32(f + 44)) << 32) | DecodeU32(f + 48);

  for (size_t at = Align4(root.value + kFixedInfoSize); at < root.end;) {
    const Block child = ReadBlock(at, root.end, "the end of its parent");
    if (child.key == "StringFileInfo") {
      ParseStringFileInfo(child, strings);
    } else if (child.key == "VarFileInfo") {
      ParseVarFileInfo(child, translations);
    }
    at = Align4(child.end);
  }
}

void RecordParser::ParseStringFileInfo(const Block& block, TVersionStringFileInfo& strings) {
  for (size_t at = FirstChild(block); at < block.end;) {
    const Block table = ReadBlock(at, block.end, "the end of its parent");
    ParseStringTable(table, strings);
    at = Align4(table.end);
  }
}

void RecordParser::ParseStringTable(const Block& block, TVersionStringFileInfo& strings) {
  bool hex = block.key.size() == 8;
  for (char c : block.key) hex = hex && IsHexDigit(c);
  if (!hex) {
    throw EVersionInfoError("String table name " + Quote(block.key) +
                            Format(" at offset %zu is not eight hexadecimal digits", block.start));
  }
  TVersionStringTable& table = strings.emplace_back(block.key);
  for (size_t at = FirstChild(block); at < block.end;) {
    const Block pair = ReadBlock(at, block.end, "the end of its parent");
    std::string value;
    if (pair.value_length != 0) {
      size_t unused = 0;
      value = ReadText(pair.value, pair.end, "value character", &unused);
    }
    if (!table.Add(pair.key, std::move(value))) {
      throw EVersionInfoError("Duplicate key " + Quote(pair.key) + " in string table " +
                              Quote(table.name()) + Format(" at offset %zu", pair.start));
    }
    at = Align4(pair.end);
  }
}

void RecordParser::ParseVarFileInfo(const Block& block, TVersionVarFileInfo& translations) {
  for (size_t at = FirstChild(block); at < block.end;) {
    const Block var = ReadBlock(at, block.end, "the end of its parent");
    if (var.key == "Translation") {
      for (size_t i = 0; i < var.value_length / 4; ++i) {
        uint8_t pair[4];
        ReadAt(var.value + 4 * i, 4, var.end, pair, "translation");
        translations.push_back({DecodeU16(pair), DecodeU16(pair + 2)});
      }
    }
    at = Align4(var.end);
  }
}

}  // namespace

const std::string* TVersionStringTable::Find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &pairs_[it->second].second;
}

bool TVersionStringTable::Add(std::string key, std::string value) {
  if (index_.find(key) != index_.end()) return false;
  index_.emplace(key, pairs_.size());
  pairs_.emplace_back(std::move(key), std::move(value));
  return true;
}

void TVersionResource::ParseOnce() {
  if (fixed_info_ != nullptr) return;
  auto fixed = std::make_unique<TVersionFixedInfo>();
  auto strings = std::make_unique<TVersionStringFileInfo>();
  auto translations = std::make_unique<TVersionVarFileInfo>();
  RecordParser(*data_).Parse(*fixed, *strings, *translations);
  fixed_info_ = std::move(fixed);
  string_file_info_ = std::move(strings);
  var_file_info_ = std::move(translations);
}

const TVersionFixedInfo& TVersionResource::FixedInfo() {
  ParseOnce();
  return *fixed_info_;
}

const TVersionStringFileInfo& TVersionResource::StringFileInfo() {
  ParseOnce();
  return *string_file_info_;
}

const TVersionVarFileInfo& TVersionResource::VarFileInfo() {
  ParseOnce();
  return *var_file_info_;
}

void TVersionInfo::Load(int32_t module) {
  if (module < 0) {
    throw EArgumentError("Negative module handle " + std::to_string(module));
  }
  const ResourceEntry* entry =
      FindResource(static_cast<ModuleHandle>(module), kVersionResourceType, kVersionResourceId);
  if (entry == nullptr) {
    throw EResNotFound(Format("No version information (resource type %zu, id %zu) in module %zu",
                              kVersionResourceType, kVersionResourceId,
                              static_cast<size_t>(module)));
  }
  ResourceStream stream(entry->data, entry->size);
  AttachedStream attached(VersionResource, stream);
  VersionResource.FixedInfo();
}
