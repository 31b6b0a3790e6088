// The version reader, the resource table and the record that the build places
// in the image.
#include "vinfo/vinfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vinfo/resource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian helpers for the expected bytes, kept apart from the code
// under test.
uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The low byte goes first, so 0x04E4 is stored as E4 04. The cast drops the high bits from the
// first byte, and the shift brings them down for the second.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Each char becomes one 16-bit unit, followed by a zero unit. The cast to unsigned char stops a
// byte such as 0xE9 from being sign-extended to 0xFFE9. Text beyond one byte per character has to
// be given as raw bytes instead.
void PutText(Bytes& b, std::string_view text) {
  for (char c : text) Put16(b, static_cast<unsigned char>(c));
  Put16(b, 0);
}

// Pads relative to the start of this vector. That agrees with the offsets in the whole record
// because a block is itself placed at a multiple of 4.
void Pad(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The result includes the two bytes of the terminator, so comparing a key with it also shows where
// the key ends.
Bytes Text(std::string_view text) {
  Bytes b;
  PutText(b, text);
  return b;
}

// A block of a hand-made record. Its length covers the whole of it, the
// alignment of its end included; each child starts at a multiple of 4.
Bytes Block(std::string_view key, uint16_t value_length, uint16_t type, const Bytes& value,
            const std::vector<Bytes>& children = {}) {
  Bytes b;
  // Room for the length, which is known only once the children are in; the two bytes are filled in
  // at the end.
  Put16(b, 0);
  // Stored as given and not checked against the value, so that a test can declare more or less
  // than it supplies.
  Put16(b, value_length);
  Put16(b, type);
  PutText(b, key);
  Pad(b);
  Append(b, value);
  Pad(b);
  // The children are already finished blocks with their own lengths. Padding after each one
  // matters for a child whose size is not a multiple of 4, such as a raw fragment.
  for (const Bytes& child : children) {
    Append(b, child);
    Pad(b);
  }
  // Only 16 bits are kept, so a block must stay below 65536 bytes. String("A", "xy") has 6 header
  // bytes and 4 key bytes, padded to 12, then 6 value bytes, padded to 20: its length is 20.
  b[0] = static_cast<uint8_t>(b.size());
  b[1] = static_cast<uint8_t>(b.size() >> 8);
  return b;
}

// `block` with a length `n` bytes short of its bytes, as when a writer leaves
// the closing alignment out of it.
Bytes Shortened(Bytes block, uint16_t n) {
  // Only the number in the header changes; the bytes all stay. A block of 20 bytes shortened by 2
  // says 18, and the next block still starts at 20.
  const uint16_t length = static_cast<uint16_t>(U16At(block, 0) - n);
  block[0] = static_cast<uint8_t>(length);
  block[1] = static_cast<uint8_t>(length >> 8);
  return block;
}

// The fixed information of the image's record, byte by byte.
const Bytes kFixedInfo = {
    0xBD, 0x04, 0xEF, 0xFE,  // signature
    0x00, 0x00, 0x01, 0x00,  // structure version
    0x01, 0x00, 0x02, 0x00,  // file version 2.1
    0x04, 0x00, 0x01, 0x00,  // file version .1.4
    0x00, 0x00, 0x01, 0x00,  // product version 1.0
    0x01, 0x00, 0x00, 0x00,  // product version .0.1
    0x3F, 0x00, 0x00, 0x00,  // file flags mask
    0x00, 0x00, 0x00, 0x00,  // file flags
    0x04, 0x00, 0x04, 0x00,  // file OS
    0x01, 0x00, 0x00, 0x00,  // file type
    0x00, 0x00, 0x00, 0x00,  // file subtype
    0x00, 0x00, 0x00, 0x00,  // file date, high
    0x00, 0x00, 0x00, 0x00,  // file date, low
};

// The declared value length is 52 whatever `fixed_info` holds. The header and key take 6 + 32 = 38
// bytes, so the fixed information starts at 40, and with its full 52 bytes the first child starts
// at 92.
Bytes Root(const std::vector<Bytes>& children, const Bytes& fixed_info = kFixedInfo) {
  return Block("VS_VERSION_INFO", 52, 0, fixed_info, children);
}
// The key ends at 36 bytes from the block's start, already a multiple of 4, so the first table of
// a first child lies at 92 + 36 = 128.
Bytes StringFileInfo(const std::vector<Bytes>& tables) {
  return Block("StringFileInfo", 0, 1, {}, tables);
}
// With a name of eight digits the strings start 6 + 18 = 24 bytes into the table. Names of other
// lengths are allowed here so that tests can build tables the reader must reject.
Bytes Table(std::string_view name, const std::vector<Bytes>& strings) {
  return Block(name, 0, 1, {}, strings);
}
Bytes String(std::string_view key, std::string_view value) {
  return Block(key, static_cast<uint16_t>(value.size() + 1), 1, Text(value));
}
// The key ends at 30 and is padded to 32, so the first var of a first child lies at 92 + 32 = 124.
Bytes VarFileInfo(const std::vector<Bytes>& vars) { return Block("VarFileInfo", 0, 1, {}, vars); }

// The record in the test program's own image.
Bytes ImageRecord() {
  const ResourceEntry* entry = FindResource(OwnModuleHandle(), kVersionResourceType, 1);
  // An absent entry gives an empty vector instead of a null access; the tests that slice the
  // record at fixed offsets first assert its size of 628.
  if (entry == nullptr) return {};
  return Bytes(entry->data, entry->data + entry->size);
}

// The parts are held by value, so they remain usable after the resource and the stream that
// produced them are gone.
struct Parts {
  TVersionFixedInfo fixed;
  TVersionStringFileInfo strings;
  TVersionVarFileInfo translations;
};

// The declaration order matters: `attached` refers to the other two and is destroyed first, while
// both still exist. The returned parts are copied before any of the three is destroyed.
Parts Parse(const Bytes& record) {
  TVersionResource resource;
  ResourceStream stream(record.data(), record.size());
  AttachedStream attached(resource, stream);
  return {resource.FixedInfo(), resource.StringFileInfo(), resource.VarFileInfo()};
}

// The description of the failure that parsing `record` raises.
std::string ParseFailure(const Bytes& record) {
  // Only a damaged-record failure is turned into text. An exception of another type leaves this
  // function and fails the test that called it.
  try {
    Parse(record);
  } catch (const EVersionInfoError& e) {
    return e.description();
  }
  // This text matches no expected description, so a record that parses by mistake shows up as a
  // mismatch.
  return "(no failure)";
}

// The order is the stored one and is part of the comparison. Keys with empty values are listed
// too, because the reader must keep them as pairs.
const std::vector<TVersionStringTable::Pair> kImagePairs = {
    {"ProductVersion", "1.0.0.1"}, {"Comments", ""},           {"CompanyName", ""},
    {"FileDescription", ""},       {"FileVersion", "2.1.1.4"}, {"InternalName", ""},
    {"LegalCopyright", ""},        {"LegalTrademarks", ""},    {"OriginalFilename", ""},
    {"ProductName", ""},
};

// --- The record that the build places ---

// Every block of the record: where it lies, its header and its value.
struct Row {
  size_t offset;
  uint16_t length;
  uint16_t value_length;
  uint16_t type;
  const char* key;
  const char* value;  // a String's text; nullptr for the other blocks
};

// The lengths include the closing alignment, so each block ends where the next begins: 152 + 52 =
// 204 for the first two strings. Parents end with their last child: 128 + 432 and 92 + 468 are
// both 560.
const Row kRows[] = {
    {0, 628, 52, 0, "VS_VERSION_INFO", nullptr},
    {92, 468, 0, 1, "StringFileInfo", nullptr},
    {128, 432, 0, 1, "040904E4", nullptr},
    {152, 52, 8, 1, "ProductVersion", "1.0.0.1"},
    {204, 28, 1, 1, "Comments", ""},
    {232, 36, 1, 1, "CompanyName", ""},
    {268, 44, 1, 1, "FileDescription", ""},
    {312, 48, 8, 1, "FileVersion", "2.1.1.4"},
    {360, 36, 1, 1, "InternalName", ""},
    {396, 40, 1, 1, "LegalCopyright", ""},
    {436, 44, 1, 1, "LegalTrademarks", ""},
    {480, 44, 1, 1, "OriginalFilename", ""},
    {524, 36, 1, 1, "ProductName", ""},
    {560, 68, 0, 1, "VarFileInfo", nullptr},
    {592, 36, 4, 0, "Translation", nullptr},
};

TEST(ImageRecordTest, EntryIsTypeSixteenIdOneLanguageZero) {
  const ResourceEntry* entry = FindResource(OwnModuleHandle(), 16, 1);
  // Stops the test on null, since the lines below read through the pointer.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, 16u);
  EXPECT_EQ(entry->id, 1u);
  EXPECT_EQ(entry->language, 0u);
  EXPECT_EQ(entry->size, 628u);
}

TEST(ImageRecordTest, BlocksLieAtTheirOffsets) {
  const Bytes record = ImageRecord();
  ASSERT_EQ(record.size(), 628u);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(U16At(record, row.offset), row.length);
    EXPECT_EQ(U16At(record, row.offset + 2), row.value_length);
    EXPECT_EQ(U16At(record, row.offset + 4), row.type);
    // The expected key carries its terminator, so a longer key that merely begins with the same
    // letters does not match.
    const Bytes key = Text(row.key);
    EXPECT_EQ(Bytes(record.begin() + row.offset + 6, record.begin() + row.offset + 6 + key.size()),
              key);
  }
}

TEST(ImageRecordTest, FileVersionWordsStoreTheirLowHalfFirst) {
  const Bytes record = ImageRecord();
  ASSERT_EQ(record.size(), 628u);
  // The file version follows 8 bytes into the fixed information, at 40 + 8 = 48. Each pair of
  // numbers is one 32-bit word with the first number in its high half, so 2.1 is 0x00020001 and
  // its bytes are 01 00 02 00.
  EXPECT_EQ(Bytes(record.begin() + 48, record.begin() + 56),
            (Bytes{0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x01, 0x00}));
}

// The record rebuilt from the rows, the fixed information and the values,
// with zero bytes everywhere else, equals the image's byte for byte.
TEST(ImageRecordTest, EqualsTheRecordRebuiltFromItsRows) {
  Bytes expected(628, 0);
  auto put = [&](size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
  };
  for (const Row& row : kRows) {
    Bytes header;
    Put16(header, row.length);
    Put16(header, row.value_length);
    Put16(header, row.type);
    PutText(header, row.key);
    put(row.offset, header);
    // Rounds the end of the key up to a multiple of 4. For CompanyName, 232 + 30 = 262 becomes
    // 264; for Comments, 204 + 24 = 228 stays as it is.
    const size_t value = (row.offset + header.size() + 3) / 4 * 4;
    // Rows with a null value are containers or hold binary data; the two binary values are put in
    // separately after the loop.
    if (row.value != nullptr) put(value, Text(row.value));
  }
  // The root's key ends at 38, so its value starts at 40.
  put(40, kFixedInfo);
  // The Translation block at 592 has 32 bytes of header and key, which puts its one pair at 624:
  // language 0x0409, then 0x04E4, low bytes first.
  put(624, {0x09, 0x04, 0xE4, 0x04});

  const Bytes record = ImageRecord();
  ASSERT_EQ(record.size(), expected.size());
  // Stops after eight differing bytes, since one shifted block would otherwise report hundreds.
  int shown = 0;
  for (size_t i = 0; i < record.size() && shown < 8; ++i) {
    if (record[i] != expected[i]) {
      ADD_FAILURE() << "byte " << i << ": " << int{record[i]} << ", expected " << int{expected[i]};
      ++shown;
    }
  }
}

// --- Parsing ---

TEST(VersionInfoTest, LoadReadsTheFixedInformation) {
  TVersionInfo info;
  info.Load(0);
  const TVersionFixedInfo& fixed = info.FixedInfo();
  EXPECT_EQ(fixed.file_version, (TFileProductVersion{2, 1, 1, 4}));
  EXPECT_EQ(fixed.product_version, (TFileProductVersion{1, 0, 0, 1}));
  EXPECT_EQ(fixed.file_flags_mask, 0x3Fu);
  EXPECT_EQ(fixed.file_flags, 0u);
  EXPECT_EQ(fixed.file_os, 0x40004u);
  EXPECT_EQ(fixed.file_type, 1u);
  EXPECT_EQ(fixed.file_subtype, 0u);
  EXPECT_EQ(fixed.file_date, 0u);
}

TEST(VersionInfoTest, LoadReadsOneStringTableWithTenPairsInStoredOrder) {
  TVersionInfo info;
  info.Load(0);
  const TVersionStringFileInfo& strings = info.StringFileInfo();
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].name(), "040904E4");
  EXPECT_EQ(strings[0].pairs(), kImagePairs);
  ASSERT_NE(strings[0].Find("FileVersion"), nullptr);
  EXPECT_EQ(*strings[0].Find("FileVersion"), "2.1.1.4");
  // Keys are looked up with their case respected.
  EXPECT_EQ(strings[0].Find("fileversion"), nullptr);
}

TEST(VersionInfoTest, LoadReadsOneTranslation) {
  TVersionInfo info;
  info.Load(0);
  EXPECT_EQ(info.VarFileInfo(), (TVersionVarFileInfo{{0x0409, 0x04E4}}));
}

TEST(VersionInfoTest, GettersHandOutTheSameObjectsAndASecondLoadChangesNothing) {
  TVersionInfo info;
  info.Load(0);
  const TVersionFixedInfo* fixed = &info.FixedInfo();
  const TVersionStringFileInfo* strings = &info.StringFileInfo();
  const TVersionVarFileInfo* translations = &info.VarFileInfo();
  // A copy, not a pointer: comparing through `fixed` after the second Load would compare the
  // object with itself.
  const TVersionFixedInfo fixed_before = *fixed;

  info.Load(0);
  // Callers may keep references from the getters, so a repeated Load must neither move the parts
  // nor rebuild them elsewhere.
  EXPECT_EQ(&info.FixedInfo(), fixed);
  EXPECT_EQ(&info.StringFileInfo(), strings);
  EXPECT_EQ(&info.VarFileInfo(), translations);
  EXPECT_EQ(info.FixedInfo(), fixed_before);
  EXPECT_EQ(info.StringFileInfo()[0].pairs(), kImagePairs);
}

TEST(VersionInfoTest, LoadFailsForANegativeHandle) {
  // The sign is checked before the lookup: the failure is an EArgumentError, not the EResNotFound
  // that an unknown handle gives.
  for (int32_t handle : {-1, INT32_MIN}) {
    SCOPED_TRACE(handle);
    TVersionInfo info;
    try {
      info.Load(handle);
      ADD_FAILURE() << "no failure";
    } catch (const EArgumentError& e) {
      EXPECT_EQ(e.kind(), "EArgumentError");
      EXPECT_EQ(e.description(), "Negative module handle " + std::to_string(handle));
    }
  }
}

TEST(VersionInfoTest, LoadFindsNothingUnderAnotherHandle) {
  // Both handles are non-negative, so they pass the sign check and reach the lookup, which knows
  // only module 0.
  for (int32_t handle : {1, INT32_MAX}) {
    SCOPED_TRACE(handle);
    TVersionInfo info;
    try {
      info.Load(handle);
      ADD_FAILURE() << "no failure";
    } catch (const EResNotFound& e) {
      EXPECT_EQ(e.kind(), "EResNotFound");
      EXPECT_EQ(e.description(), "No version information (resource type 16, id 1) in module " +
                                     std::to_string(handle));
    }
  }
}

TEST(VersionInfoTest, GettersBeforeLoadFailOnTheEmptyBuffer) {
  TVersionInfo info;
  // Parsing happens on request, and without a Load there are no bytes to read, so the getter
  // throws instead of returning default values.
  EXPECT_THROW(info.FixedInfo(), EVersionInfoError);
}

TEST(ResourceTableTest, FindsOnlyTypeSixteenIdOneInTheOwnImage) {
  struct Case {
    ModuleHandle module;
    uint32_t type;
    uint32_t id;
    bool found;
  };
  // The case 0/1/16 exchanges type and id, which would be found if the two were compared the wrong
  // way round. The last case asks for the right entry in another module.
  const Case cases[] = {
      {0, 16, 1, true}, {0, 16, 2, false}, {0, 6, 1, false}, {0, 1, 16, false}, {1, 16, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module << "/" << c.type << "/" << c.id);
    EXPECT_EQ(FindResource(c.module, c.type, c.id) != nullptr, c.found);
  }
}

TEST(VersionResourceTest, VarFileInfoBeforeStringFileInfoGivesTheSameParts) {
  const Bytes record = ImageRecord();
  ASSERT_EQ(record.size(), 628u);
  // The two children, of 468 and 68 bytes, change places. Both sizes are multiples of 4 and the
  // total is unchanged, so the alignment and the root's length of 628 stay valid.
  Bytes swapped(record.begin(), record.begin() + 92);
  swapped.insert(swapped.end(), record.begin() + 560, record.end());         // VarFileInfo
  swapped.insert(swapped.end(), record.begin() + 92, record.begin() + 560);  // StringFileInfo
  ASSERT_EQ(U16At(swapped, 92), 68);  // the VarFileInfo header now comes first

  const Parts a = Parse(record);
  const Parts b = Parse(swapped);
  EXPECT_EQ(b.fixed, a.fixed);
  EXPECT_EQ(b.strings, a.strings);
  EXPECT_EQ(b.translations, a.translations);
}

TEST(VersionResourceTest, ParsesOnceWhateverIsAttachedLater) {
  const Bytes first = ImageRecord();
  Bytes other_fixed = kFixedInfo;
  other_fixed[8] = 9;  // file version 2.9.1.4
  const Bytes other =
      Root({StringFileInfo({Table("0C0A04E4", {String("FileVersion", "2.9.1.4")})})}, other_fixed);
  // Shows that the second record is valid and gives other values; otherwise the final checks could
  // pass merely because it cannot be read.
  ASSERT_EQ(Parse(other).fixed.file_version, (TFileProductVersion{2, 9, 1, 4}));
  TVersionResource resource;
  {
    ResourceStream stream(first.data(), first.size());
    AttachedStream attached(resource, stream);
    // Asking for one part parses the whole record, which is why the fixed information is available
    // below after the stream has gone.
    resource.StringFileInfo();
  }
  const TVersionFixedInfo* fixed = &resource.FixedInfo();  // nothing attached: reads nothing
  ResourceStream stream(other.data(), other.size());
  AttachedStream attached(resource, stream);
  EXPECT_EQ(&resource.FixedInfo(), fixed);
  EXPECT_EQ(resource.FixedInfo().file_version, (TFileProductVersion{2, 1, 1, 4}));
  EXPECT_EQ(resource.StringFileInfo()[0].pairs(), kImagePairs);
}

TEST(VersionResourceTest, AFailedParseDetachesTheStreamAndLeavesNoPart) {
  // The block is well formed and has its full 52 value bytes, so the parse gets as far as the
  // signature and fails there.
  const Bytes damaged = Root({}, Bytes(52, 0));  // no signature
  TVersionResource resource;
  try {
    ResourceStream stream(damaged.data(), damaged.size());
    AttachedStream attached(resource, stream);
    resource.FixedInfo();
    ADD_FAILURE() << "no failure";
  } catch (const EVersionInfoError&) {
  }
  // The next request parses again, from the resource's own empty buffer.
  try {
    resource.VarFileInfo();
    ADD_FAILURE() << "no failure";
  } catch (const EVersionInfoError& e) {
    // The damaged stream would give a signature failure at offset 40 again. A failure at offset 0
    // shows that the stream is detached and that no half-read part was kept.
    EXPECT_EQ(e.description(), "Read past end of version information: block header at offset 0");
  }
}

// --- Damaged records ---

Bytes Raw(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

// `n` must not exceed the size of `b`.
Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

Bytes WithFixedInfoSignature(uint32_t signature) {
  Bytes fixed = kFixedInfo;
  // Writes the low byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) fixed[i] = static_cast<uint8_t>(signature >> (8 * i));
  return fixed;
}

TEST(VersionResourceTest, EachDamageFailsWithItsOwnDescription) {
  struct Case {
    const char* name;
    Bytes record;
    std::string description;
  };
  const std::string kPastEnd = "Read past end of version information: ";
  // The offsets follow from the builders: root value at 40, first child at 92, its table at 128,
  // the first string at 152. A string "FileVersion" with a one-character value takes 36 bytes, so
  // the repeated key is reported at 188. An unterminated key "ab" starts at 158 and runs out at
  // 162. In the translation case the block declares 8 bytes but has one pair, from 156 to 160, so
  // the second pair fails at 160.
  const Case cases[] = {
      {"empty record", {}, kPastEnd + "block header at offset 0"},
      {"header cut short", Raw({0x06, 0x00, 0x00, 0x00}), kPastEnd + "block header at offset 0"},
      {"record cut short", Prefix(ImageRecord(), 600),
       "Version information block at offset 0, length 628, runs past the end of the record at "
       "offset 600"},
      {"root shorter than its header", Raw({0x04, 0x00, 0x34, 0x00, 0x00, 0x00}),
       "Version information block at offset 0 is shorter than its header: length 4"},
      {"root key unterminated", Raw({0x0A, 0x00, 0x34, 0x00, 0x00, 0x00, 0x56, 0x00, 0x53, 0x00}),
       kPastEnd + "key character at offset 10"},
      {"no fixed information", Block("VS_VERSION_INFO", 52, 0, {}),
       kPastEnd + "fixed information at offset 40"},
      {"fixed information cut short", Block("VS_VERSION_INFO", 52, 0, Prefix(kFixedInfo, 48)),
       kPastEnd + "fixed information at offset 40"},
      {"bad signature", Root({}, WithFixedInfoSignature(0x12345678)),
       "Bad version information signature 0x12345678 at offset 40"},
      {"child header cut short", Root({Raw({0x08, 0x00})}), kPastEnd + "block header at offset 92"},
      {"child of length 0", Root({Raw({0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})}),
       "Version information block at offset 92 is shorter than its header: length 0"},
      {"child longer than its parent",
       Root({Raw({0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})}),
       "Version information block at offset 92, length 65535, runs past the end of its parent at "
       "offset 100"},
      {"String key unterminated",
       Root({StringFileInfo({Table(
           "040904E4", {Raw({0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x61, 0x00, 0x62, 0x00})})})}),
       kPastEnd + "key character at offset 162"},
      {"String value unterminated",
       Root({StringFileInfo(
           {Table("040904E4", {Raw({0x10, 0x00, 0x03, 0x00, 0x01, 0x00, 0x4B, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x31, 0x00, 0x2E, 0x00})})})}),
       kPastEnd + "value character at offset 168"},
      {"translation past the end of its block",
       Root({VarFileInfo({Block("Translation", 8, 0, {0x09, 0x04, 0xE4, 0x04})})}),
       kPastEnd + "translation at offset 160"},
      {"table name of six digits", Root({StringFileInfo({Table("0409E4", {})})}),
       "String table name \"0409E4\" at offset 128 is not eight hexadecimal digits"},
      {"table name of nine digits", Root({StringFileInfo({Table("040904E40", {})})}),
       "String table name \"040904E40\" at offset 128 is not eight hexadecimal digits"},
      {"table name not hexadecimal", Root({StringFileInfo({Table("0409X4E4", {})})}),
       "String table name \"0409X4E4\" at offset 128 is not eight hexadecimal digits"},
      {"table name with bytes that are not printable",
       Root({StringFileInfo({Table("04\t9\"4E4", {})})}),
       "String table name \"04\\x099\\x224E4\" at offset 128 is not eight hexadecimal digits"},
      {"duplicate key",
       Root({StringFileInfo(
           {Table("040904E4", {String("FileVersion", "1"), String("FileVersion", "2")})})}),
       "Duplicate key \"FileVersion\" in string table \"040904E4\" at offset 188"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseFailure(c.record), c.description);
  }
}

TEST(VersionResourceTest, EveryShorterPrefixOfTheRecordFails) {
  const Bytes record = ImageRecord();
  // With fewer than 6 bytes the root header cannot be read. From 6 on, the header still announces
  // 628 bytes, more than the prefix has.
  for (size_t n = 0; n < record.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(Parse(Prefix(record, n)), EVersionInfoError);
  }
}

// Whatever one byte of the record is changed to, the parse succeeds or fails
// as a damaged record; it never reads outside the record (the sanitizer build
// checks that) and never hangs.
TEST(VersionResourceTest, AnyChangedByteParsesOrFailsCleanly) {
  const Bytes record = ImageRecord();
  for (size_t i = 0; i < record.size(); ++i) {
    // Four values at each of the 628 positions make 2512 parses. They reach lengths that become
    // zero, slightly wrong or far too large. Only EVersionInfoError is accepted; another exception
    // type fails the test.
    for (uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
      Bytes changed = record;
      changed[i] = v;
      try {
        Parse(changed);
      } catch (const EVersionInfoError&) {
      }
    }
  }
}

// --- Records that the parse accepts beyond the one the build places ---

TEST(VersionResourceTest, SkipsOtherVarsAndReadsEveryTranslationPair) {
  // Ends at 26 of 28, and would give one pair if it were read.
  const Bytes other = Shortened(Block("Other", 6, 0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), 2);
  // The skipped block starts at 124 and ends at 150, so the reader must round up to 152 to find
  // Translation. The value length of 8 is in bytes and covers two pairs of 4.
  const Bytes record = Root({VarFileInfo(
      {other, Block("Translation", 8, 0, {0x09, 0x04, 0xE4, 0x04, 0x07, 0x04, 0xB0, 0x04})})});
  EXPECT_EQ(Parse(record).translations, (TVersionVarFileInfo{{0x0409, 0x04E4}, {0x0407, 0x04B0}}));
}

// The pairs of all string tables, in order.
std::vector<TVersionStringTable::Pair> AllPairs(const Parts& parts) {
  // The pairs of different tables are joined without a mark between them, so table names and
  // boundaries are not compared, and a key may occur again from another table.
  std::vector<TVersionStringTable::Pair> pairs;
  for (const TVersionStringTable& table : parts.strings) {
    pairs.insert(pairs.end(), table.pairs().begin(), table.pairs().end());
  }
  return pairs;
}

TEST(VersionResourceTest, AcceptedVariations) {
  struct Case {
    const char* name;
    Bytes record;
    std::vector<TVersionStringTable::Pair> pairs;
  };
  // Each ends 2 bytes before the next multiple of 4, where the next block starts.
  const Bytes short_table = Shortened(Table("040904E4", {Shortened(String("A", "xy"), 2)}), 2);
  // In the last case 0xE9 becomes C3 A9, the surrogate pair D83D DE00 is one character, U+1F600,
  // of four UTF-8 bytes, and the lone D800 becomes the replacement character EF BF BD. The
  // lower-case table name "040904e4" also shows that hexadecimal digits of either case are
  // accepted.
  const Case cases[] = {
      {"value length 0 gives an empty value",
       Root({StringFileInfo({Table("040904E4", {Block("Comments", 0, 1, Text("ignored"))})})}),
       {{"Comments", ""}}},
      {"lengths without their closing alignment",
       Root({Shortened(StringFileInfo({short_table, short_table}), 2),
             StringFileInfo({Table("040904E4", {String("B", "y")})})}),
       {{"A", "xy"}, {"A", "xy"}, {"B", "y"}}},
      {"a container's value is skipped",
       Root({Block("StringFileInfo", 2, 1, Text("z"), {Table("040904E4", {String("K", "v")})})}),
       {{"K", "v"}}},
      {"a root child with another key is skipped",
       Root({Block("Other", 0, 1, {}, {String("X", "1")}),
             StringFileInfo({Table("040904e4", {String("K", "v")})})}),
       {{"K", "v"}}},
      {"text outside ASCII becomes UTF-8",
       Root({StringFileInfo({Table(
           "040904E4",
           {Block("K", 4, 1, {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 0x00, 0x00})})})}),
       {{"K", "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failure is caught for each case, so that one rejected record is reported with its
    // description and the remaining cases still run.
    try {
      EXPECT_EQ(AllPairs(Parse(c.record)), c.pairs);
    } catch (const Failure& e) {
      ADD_FAILURE() << e.description();
    }
  }
}

}  // namespace
