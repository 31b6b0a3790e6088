// Builds a version-information record at compile time, in the layout that
// vinfo.cpp describes:
//
//   root "VS_VERSION_INFO", value the fixed information
//     "StringFileInfo"
//       one string table, named `table_name`, one String per entry of `strings`
//     "VarFileInfo"
//       "Translation", one pair per entry of `translations`
//
// Every block's length counts the zero bytes that align its end, so every
// block starts and ends at a multiple of 4. Use:
//
//   constexpr VersionRecordInputs kInputs = {...};
//   constexpr auto kRecord = BuildVersionRecord<VersionRecordSize(kInputs)>(kInputs);
//
// Inputs that do not fit the layout (text outside ASCII, a block longer than
// 65535 bytes, a malformed version text) stop the compilation.
#ifndef TALLY_VINFO_RECORD_BUILDER_H_
#define TALLY_VINFO_RECORD_BUILDER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "vinfo/vinfo.h"

struct VersionRecordString {
  std::string_view key;
  std::string_view value;
};

struct VersionRecordInputs {
  TVersionFixedInfo fixed;
  std::string_view table_name;
  std::span<const VersionRecordString> strings;
  std::span<const TVersionTranslation> translations;
};

// "major.minor.release.build", four decimal numbers of 0 to 65535.
constexpr TFileProductVersion ParseVersionText(std::string_view text) {
  uint32_t parts[4] = {};
  size_t part = 0;
  bool digit_seen = false;
  for (char c : text) {
    if (c == '.') {
      if (!digit_seen || ++part == 4) throw std::invalid_argument("malformed version text");
      digit_seen = false;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
      if (parts[part] > 0xFFFF) throw std::invalid_argument("version number above 65535");
      digit_seen = true;
    } else {
      throw std::invalid_argument("malformed version text");
    }
  }
  if (part != 3 || !digit_seen) throw std::invalid_argument("malformed version text");
  return {static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]),
          static_cast<uint16_t>(parts[2]), static_cast<uint16_t>(parts[3])};
}

namespace version_record_internal {

// Lays out a record; with a null `out` it only counts the bytes.
class Writer {
 public:
  constexpr explicit Writer(uint8_t* out) : out_(out) {}

  constexpr size_t size() const { return size_; }

  constexpr void U16(uint32_t v) {
    Byte(v);
    Byte(v >> 8);
  }
  constexpr void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  constexpr void Align() {
    while (size_ % 4 != 0) Byte(0);
  }
  // UTF-16 characters closed by a zero character.
  constexpr void Text(std::string_view text) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) > 0x7F) throw std::invalid_argument("text outside ASCII");
      U16(static_cast<unsigned char>(c));
    }
    U16(0);
  }
  // Writes a block's header and key; returns its start for End.
  constexpr size_t Begin(std::string_view key, uint32_t value_length, uint32_t type) {
    const size_t start = size_;
    U16(0);  // length, set by End
    U16(value_length);
    U16(type);
    Text(key);
    Align();
    return start;
  }
  // Aligns the end of the block that starts at `start` and sets its length.
  constexpr void End(size_t start) {
    Align();
    const size_t length = size_ - start;
    if (length > 0xFFFF) throw std::invalid_argument("block longer than 65535 bytes");
    if (out_ != nullptr) {
      out_[start] = static_cast<uint8_t>(length);
      out_[start + 1] = static_cast<uint8_t>(length >> 8);
    }
  }

 private:
  constexpr void Byte(uint32_t v) {
    if (out_ != nullptr) out_[size_] = static_cast<uint8_t>(v);
    ++size_;
  }

  uint8_t* out_;
  size_t size_ = 0;
};

constexpr uint32_t High(TFileProductVersion v) { return uint32_t{v.major} << 16 | v.minor; }
constexpr uint32_t Low(TFileProductVersion v) { return uint32_t{v.release} << 16 | v.build; }

constexpr void Write(Writer& w, const VersionRecordInputs& in) {
  const size_t root = w.Begin("VS_VERSION_INFO", 52, 0);
  w.U32(0xFEEF04BD);  // signature
  w.U32(0x10000);     // structure version 1.0
  w.U32(High(in.fixed.file_version));
  w.U32(Low(in.fixed.file_version));
  w.U32(High(in.fixed.product_version));
  w.U32(Low(in.fixed.product_version));
  w.U32(in.fixed.file_flags_mask);
  w.U32(in.fixed.file_flags);
  w.U32(in.fixed.file_os);
  w.U32(in.fixed.file_type);
  w.U32(in.fixed.file_subtype);
  w.U32(static_cast<uint32_t>(in.fixed.file_date >> 32));
  w.U32(static_cast<uint32_t>(in.fixed.file_date));

  const size_t string_file_info = w.Begin("StringFileInfo", 0, 1);
  const size_t table = w.Begin(in.table_name, 0, 1);
  for (const VersionRecordString& s : in.strings) {
    const size_t string = w.Begin(s.key, static_cast<uint32_t>(s.value.size() + 1), 1);
    w.Text(s.value);
    w.End(string);
  }
  w.End(table);
  w.End(string_file_info);

  const size_t var_file_info = w.Begin("VarFileInfo", 0, 1);
  const size_t var = w.Begin("Translation", static_cast<uint32_t>(4 * in.translations.size()), 0);
  for (const TVersionTranslation& t : in.translations) {
    w.U16(t.language);
    w.U16(t.code_page);
  }
  w.End(var);
  w.End(var_file_info);
  w.End(root);
}

}  // namespace version_record_internal

// The size in bytes of the record for `inputs`.
constexpr size_t VersionRecordSize(const VersionRecordInputs& inputs) {
  version_record_internal::Writer w(nullptr);
  version_record_internal::Write(w, inputs);
  return w.size();
}

// The record for `inputs`; N must be VersionRecordSize(inputs).
template <size_t N>
constexpr std::array<uint8_t, N> BuildVersionRecord(const VersionRecordInputs& inputs) {
  std::array<uint8_t, N> record{};
  version_record_internal::Writer w(record.data());
  version_record_internal::Write(w, inputs);
  if (w.size() != N) throw std::invalid_argument("record size differs from N");
  return record;
}

#endif  // TALLY_VINFO_RECORD_BUILDER_H_
