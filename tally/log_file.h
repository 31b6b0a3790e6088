// A daily log opened by name and read as lines.
//
// A line ends at LF, CR or CR LF (LF CR is two line ends); the last line needs
// no line end; every other byte, NUL and Ctrl-Z included, belongs to the line;
// a line has no length limit. The file is read in large blocks, and only lines
// that start with "+" are ever handed out: all others are skipped in place.
#ifndef TALLY_LOG_FILE_H_
#define TALLY_LOG_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class LogFile {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // Zero bytes after the data of a block, so that line ends can be searched
  // for in whole 64-byte steps.
  static constexpr std::size_t kPadding = 64;

  LogFile();
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Binds the file to `name` and opens it read-only at its first byte,
  // closing whatever was open. Retries an open interrupted by a signal.
  // Throws EInOutError.
  void Open(std::string name);

  // Closes the file and opens it again by the same name. Throws EInOutError.
  void Rewind();

  // Closes the file. Throws EInOutError when the system reports a failure.
  void Close();

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // Sets `line` to the next line that starts with "+" and returns true, or
  // returns false at the end of the file. `line` stays valid until the next
  // call. Throws EInOutError when a read fails.
  bool NextPlusLine(std::string_view& line);

  // Reads the rest of the file. Calls visit(line), in order, for every line
  // that starts with "+" and holds one of `markers`: one to three texts of
  // 8 to 64 bytes, without line ends, that all start with the same byte.
  // The other lines are passed over a block at a time, not one by one. Sets `last` to the first
  // `last_size` bytes of the last line that starts with "+", whatever it holds, and returns whether
  // there was one; `last` is left alone when there was none. Throws EInOutError when a read fails.
  bool SiftPlusLines(std::span<const std::string_view> markers,
                     const std::function<void(std::string_view)>& visit, std::string& last,
                     std::size_t last_size);

 private:
  // Sets `line` to the next line, whole if it starts with "+" (`plus`), and
  // returns true, or returns false at the end of the file.
  bool NextLine(std::string_view& line, bool& plus);
  // SiftPlusLines for the whole lines in [begin, done), which ends with a
  // line end. Returns the last line that starts with "+" as [*last_begin, *last_end).
  bool SiftBlock(const char* begin, const char* done, std::span<const std::string_view> markers,
                 const std::function<void(std::string_view)>& visit, const char** last_begin,
                 const char** last_end);

  bool Fill();                             // next block; false at end of file
  const char* FindLineEnd(const char* p);  // first CR or LF from p, or end_
  void PassLineEnd(const char* e);         // moves past the line end at e

  std::string name_;
  int fd_ = -1;
  bool at_eof_ = false;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<uint64_t[]> pairs_;  // SiftBlock's bit per byte of the block
  const char* pos_ = nullptr;          // next unread byte of the block
  const char* end_ = nullptr;          // end of the bytes read into the block
  const char* mask_base_ = nullptr;    // the 64 bytes whose line ends mask_ marks
  uint64_t mask_ = 0;
  bool lf_pending_ = false;  // the last block ended in CR: a leading LF ends no line
  std::string long_line_;    // a plus line that runs across blocks
};

#endif  // TALLY_LOG_FILE_H_
