// The version reader: finds the version-information record in an image's
// resource table and parses it into its three parts, the fixed information,
// the string tables and the translations.
//
// The record's byte layout is written at the top of vinfo.cpp.
#ifndef TALLY_VINFO_VINFO_H_
#define TALLY_VINFO_VINFO_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure.h"
#include "vinfo/resource.h"

// The id under which the version-information record is stored.
inline constexpr uint32_t kVersionResourceId = 1;

// A file or product version.
struct TFileProductVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
  uint16_t build = 0;

  friend bool operator==(const TFileProductVersion&, const TFileProductVersion&) = default;
};

// The fixed information of a record.
struct TVersionFixedInfo {
  TFileProductVersion file_version;
  TFileProductVersion product_version;
  uint32_t file_flags_mask = 0;
  uint32_t file_flags = 0;
  uint32_t file_os = 0;
  uint32_t file_type = 0;
  uint32_t file_subtype = 0;
  uint64_t file_date = 0;  // the record's high word in the upper 32 bits

  friend bool operator==(const TVersionFixedInfo&, const TVersionFixedInfo&) = default;
};

// One string table: a name of eight hexadecimal digits (language and code
// page, as in "040904E4") and key and value pairs in stored order, no key
// twice. Text is held as UTF-8.
class TVersionStringTable {
 public:
  using Pair = std::pair<std::string, std::string>;

  explicit TVersionStringTable(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<Pair>& pairs() const { return pairs_; }

  // Returns the value stored under `key`, or nullptr.
  const std::string* Find(std::string_view key) const;

  // Appends a pair and returns true; returns false and changes nothing when
  // `key` is already in the table.
  bool Add(std::string key, std::string value);

  friend bool operator==(const TVersionStringTable& a, const TVersionStringTable& b) {
    return a.name_ == b.name_ && a.pairs_ == b.pairs_;
  }

 private:
  std::string name_;
  std::vector<Pair> pairs_;
  std::map<std::string, size_t, std::less<>> index_;  // key -> position in pairs_
};

// The string tables of a record, in stored order.
using TVersionStringFileInfo = std::vector<TVersionStringTable>;

// A language and code page pair.
struct TVersionTranslation {
  uint16_t language = 0;
  uint16_t code_page = 0;

  friend bool operator==(const TVersionTranslation&, const TVersionTranslation&) = default;
};

// The translations of a record, in stored order.
using TVersionVarFileInfo = std::vector<TVersionTranslation>;

// Load was given a negative module handle.
class EArgumentError : public Failure {
 public:
  explicit EArgumentError(std::string description)
      : Failure("EArgumentError", std::move(description)) {}
};

// The image holds no version-information record.
class EResNotFound : public Failure {
 public:
  explicit EResNotFound(std::string description)
      : Failure("EResNotFound", std::move(description)) {}
};

// A version-information record is damaged: a read runs past the end of the
// record or of its block, a signature or table name is wrong, or a key occurs
// twice in one string table.
class EVersionInfoError : public Failure {
 public:
  explicit EVersionInfoError(std::string description)
      : Failure("EVersionInfoError", std::move(description)) {}
};

// A version-information record read through a stream, and its three parts.
//
// The stream is attached from outside and stays its owner's; while none is
// attached the object reads from an empty stream of its own. The record is
// parsed, all of it, on the first request of any part; from then on the parts
// stay as they are, whatever stream is attached, until the object is
// destroyed. A parse that fails leaves no part present.
class TVersionResource {
 public:
  TVersionResource() = default;
  TVersionResource(const TVersionResource&) = delete;
  TVersionResource& operator=(const TVersionResource&) = delete;

  // Reads from `stream` from now on. `stream` must outlive the attachment.
  void AttachData(ResourceStream& stream) { data_ = &stream; }
  // Reads from the object's own empty stream from now on.
  void DetachData() { data_ = &empty_; }

  // The parts, parsed on the first request. Each returns the same object on
  // every call. Throws EVersionInfoError when the parse fails.
  const TVersionFixedInfo& FixedInfo();
  const TVersionStringFileInfo& StringFileInfo();
  const TVersionVarFileInfo& VarFileInfo();

 private:
  void ParseOnce();

  ResourceStream empty_;
  ResourceStream* data_ = &empty_;
  std::unique_ptr<TVersionFixedInfo> fixed_info_;
  std::unique_ptr<TVersionStringFileInfo> string_file_info_;
  std::unique_ptr<TVersionVarFileInfo> var_file_info_;
};

// Attaches a stream to a version resource for the life of this object and
// detaches it when the object goes, on every path.
class AttachedStream {
 public:
  AttachedStream(TVersionResource& resource, ResourceStream& stream) : resource_(resource) {
    resource_.AttachData(stream);
  }
  ~AttachedStream() { resource_.DetachData(); }
  AttachedStream(const AttachedStream&) = delete;
  AttachedStream& operator=(const AttachedStream&) = delete;

 private:
  TVersionResource& resource_;
};

// Reads the version-information record of an image.
class TVersionInfo {
 public:
  // Nothing attached, nothing parsed.
  TVersionInfo() = default;
  TVersionInfo(const TVersionInfo&) = delete;
  TVersionInfo& operator=(const TVersionInfo&) = delete;

  // Finds the record (type 16, id 1) in the resource table of the image that
  // `module` names and parses it; the record's bytes are not read after Load
  // returns. A reader parses only once: a later Load leaves the parts of the
  // first in place. Throws EArgumentError for a negative handle,
  // EResNotFound when there is no record, EVersionInfoError when the record
  // is damaged.
  void Load(int32_t module);

  // The parts of the record, the same objects on every call, valid while the
  // reader lives. Before a successful Load they throw EVersionInfoError.
  const TVersionFixedInfo& FixedInfo() { return VersionResource.FixedInfo(); }
  const TVersionStringFileInfo& StringFileInfo() { return VersionResource.StringFileInfo(); }
  const TVersionVarFileInfo& VarFileInfo() { return VersionResource.VarFileInfo(); }

 private:
  TVersionResource VersionResource;
};

#endif  // TALLY_VINFO_VINFO_H_
