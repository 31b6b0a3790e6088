/*
 * Makes one day's server log from a seed and sends it to a file or a string. LogWriter picks
 * random events, such as callers' sessions, odd lines and long dumps, builds their lines in a
 * buffer and passes it on as it fills. CountryPicker supplies the names, drawn by weight from a
 * list that its own seed shuffles. The writer takes its choices from one Rng, so a draw added,
 * dropped or moved changes the text that follows, even with the same seed. The position in the
 * log, counting flushed and buffered bytes, decides the time stamps, the long lines and the end.
 */
#include "log_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// Countries and territories as the server's address database names them, and
// the odd entries it has besides. A few are written with bytes above 127,
// most in UTF-8 and two in Latin-1, as older databases did.
const char* const kCountries[][2] = {
    {"Afghanistan", "AF"},
    {"Aland Islands", "AX"},
    {"Albania", "AL"},
    {"Algeria", "DZ"},
    {"American Samoa", "AS"},
    {"Andorra", "AD"},
    {"Angola", "AO"},
    {"Anguilla", "AI"},
    {"Antarctica", "AQ"},
    {"Antigua and Barbuda", "AG"},
    {"Argentina", "AR"},
    {"Armenia", "AM"},
    {"Aruba", "AW"},
    {"Australia", "AU"},
    {"Austria", "AT"},
    {"Azerbaijan", "AZ"},
    {"Bahamas", "BS"},
    {"Bahrain", "BH"},
    {"Bangladesh", "BD"},
    {"Barbados", "BB"},
    {"Belarus", "BY"},
    {"Belgium", "BE"},
    {"Belize", "BZ"},
    {"Benin", "BJ"},
    {"Bermuda", "BM"},
    {"Bhutan", "BT"},
    {"Bolivia", "BO"},
    {"Bonaire, Sint Eustatius and Saba", "BQ"},
    {"Bosnia and Herzegovina", "BA"},
    {"Botswana", "BW"},
    {"Bouvet Island", "BV"},
    {"Brazil", "BR"},
    {"British Indian Ocean Territory", "IO"},
    {"Brunei Darussalam", "BN"},
    {"Bulgaria", "BG"},
    {"Burkina Faso", "BF"},
    {"Burundi", "BI"},
    {"Cabo Verde", "CV"},
    {"Cambodia", "KH"},
    {"Cameroon", "CM"},
    {"Canada", "CA"},
    {"Cayman Islands", "KY"},
    {"Central African Republic", "CF"},
    {"Chad", "TD"},
    {"Chile", "CL"},
    {"China", "CN"},
    {"Christmas Island", "CX"},
    {"Cocos (Keeling) Islands", "CC"},
    {"Colombia", "CO"},
    {"Comoros", "KM"},
    {"Congo", "CG"},
    {"Congo, The Democratic Republic of the", "CD"},
    {"Cook Islands", "CK"},
    {"Costa Rica", "CR"},
    {"Cote d'Ivoire", "CI"},
    {"Croatia", "HR"},
    {"Cuba", "CU"},
    {"Curacao", "CW"},
    {"Cyprus", "CY"},
    {"Czech Republic", "CZ"},
    {"Denmark", "DK"},
    {"Djibouti", "DJ"},
    {"Dominica", "DM"},
    {"Dominican Republic", "DO"},
    {"Ecuador", "EC"},
    {"Egypt", "EG"},
    {"El Salvador", "SV"},
    {"Equatorial Guinea", "GQ"},
    {"Eritrea", "ER"},
    {"Estonia", "EE"},
    {"Eswatini", "SZ"},
    {"Ethiopia", "ET"},
    {"Falkland Islands (Malvinas)", "FK"},
    {"Faroe Islands", "FO"},
    {"Fiji", "FJ"},
    {"Finland", "FI"},
    {"France", "FR"},
    {"French Guiana", "GF"},
    {"French Polynesia", "PF"},
    {"French Southern Territories", "TF"},
    {"Gabon", "GA"},
    {"Gambia", "GM"},
    {"Georgia", "GE"},
    {"Germany", "DE"},
    {"Ghana", "GH"},
    {"Gibraltar", "GI"},
    {"Greece", "GR"},
    {"Greenland", "GL"},
    {"Grenada", "GD"},
    {"Guadeloupe", "GP"},
    {"Guam", "GU"},
    {"Guatemala", "GT"},
    {"Guernsey", "GG"},
    {"Guinea", "GN"},
    {"Guinea-Bissau", "GW"},
    {"Guyana", "GY"},
    {"Haiti", "HT"},
    {"Heard Island and McDonald Islands", "HM"},
    {"Holy See (Vatican City State)", "VA"},
    {"Honduras", "HN"},
    {"Hong Kong", "HK"},
    {"Hungary", "HU"},
    {"Iceland", "IS"},
    {"India", "IN"},
    {"Indonesia", "ID"},
    {"Iran, Islamic Republic of", "IR"},
    {"Iraq", "IQ"},
    {"Ireland", "IE"},
    {"Isle of Man", "IM"},
    {"Israel", "IL"},
    {"Italy", "IT"},
    {"Jamaica", "JM"},
    {"Japan", "JP"},
    {"Jersey", "JE"},
    {"Jordan", "JO"},
    {"Kazakhstan", "KZ"},
    {"Kenya", "KE"},
    {"Kiribati", "KI"},
    {"Korea, Democratic People's Republic of", "KP"},
    {"Korea, Republic of", "KR"},
    {"Korea", "KR"},
    {"Kosovo", "XK"},
    {"Kuwait", "KW"},
    {"Kyrgyzstan", "KG"},
    {"Lao People's Democratic Republic", "LA"},
    {"Latvia", "LV"},
    {"Lebanon", "LB"},
    {"Lesotho", "LS"},
    {"Liberia", "LR"},
    {"Libya", "LY"},
    {"Liechtenstein", "LI"},
    {"Lithuania", "LT"},
    {"Luxembourg", "LU"},
    {"Macao", "MO"},
    {"Madagascar", "MG"},
    {"Malawi", "MW"},
    {"Malaysia", "MY"},
    {"Maldives", "MV"},
    {"Mali", "ML"},
    {"Malta", "MT"},
    {"Marshall Islands", "MH"},
    {"Martinique", "MQ"},
    {"Mauritania", "MR"},
    {"Mauritius", "MU"},
    {"Mayotte", "YT"},
    {"Mexico", "MX"},
    {"Micronesia, Federated States of", "FM"},
    {"Moldova, Republic of", "MD"},
    {"Monaco", "MC"},
    {"Mongolia", "MN"},
    {"Montenegro", "ME"},
    {"Montserrat", "MS"},
    {"Morocco", "MA"},
    {"Mozambique", "MZ"},
    {"Myanmar", "MM"},
    {"Namibia", "NA"},
    {"Nauru", "NR"},
    {"Nepal", "NP"},
    {"Netherlands", "NL"},
    {"Netherlands Antilles", "AN"},
    {"New Caledonia", "NC"},
    {"New Zealand", "NZ"},
    {"Nicaragua", "NI"},
    {"Niger", "NE"},
    {"Nigeria", "NG"},
    {"Niue", "NU"},
    {"Norfolk Island", "NF"},
    {"North Macedonia", "MK"},
    {"Northern Mariana Islands", "MP"},
    {"Norway", "NO"},
    {"Oman", "OM"},
    {"Pakistan", "PK"},
    {"Palau", "PW"},
    {"Palestine, State of", "PS"},
    {"Panama", "PA"},
    {"Papua New Guinea", "PG"},
    {"Paraguay", "PY"},
    {"Peru", "PE"},
    {"Philippines", "PH"},
    {"Pitcairn", "PN"},
    {"Poland", "PL"},
    {"Portugal", "PT"},
    {"Puerto Rico", "PR"},
    {"Qatar", "QA"},
    {"Reunion", "RE"},
    {"Romania", "RO"},
    {"Russian Federation", "RU"},
    {"Rwanda", "RW"},
    {"Saint Barthelemy", "BL"},
    {"Saint Helena", "SH"},
    {"Saint Kitts and Nevis", "KN"},
    {"Saint Lucia", "LC"},
    {"Saint Martin (French part)", "MF"},
    {"Saint Pierre and Miquelon", "PM"},
    {"Saint Vincent and the Grenadines", "VC"},
    {"Samoa", "WS"},
    {"San Marino", "SM"},
    {"Sao Tome and Principe", "ST"},
    {"Saudi Arabia", "SA"},
    {"Senegal", "SN"},
    {"Serbia", "RS"},
    {"Seychelles", "SC"},
    {"Sierra Leone", "SL"},
    {"Singapore", "SG"},
    {"Sint Maarten (Dutch part)", "SX"},
    {"Slovakia", "SK"},
    {"Slovenia", "SI"},
    {"Solomon Islands", "SB"},
    {"Somalia", "SO"},
    {"South Africa", "ZA"},
    {"South Georgia and the South Sandwich Islands", "GS"},
    {"South Sudan", "SS"},
    {"Spain", "ES"},
    {"Sri Lanka", "LK"},
    {"Sudan", "SD"},
    {"Suriname", "SR"},
    {"Svalbard and Jan Mayen", "SJ"},
    {"Sweden", "SE"},
    {"Switzerland", "CH"},
    {"Syrian Arab Republic", "SY"},
    {"Taiwan", "TW"},
    {"Tajikistan", "TJ"},
    {"Tanzania, United Republic of", "TZ"},
    {"Thailand", "TH"},
    {"Timor-Leste", "TL"},
    {"Togo", "TG"},
    {"Tokelau", "TK"},
    {"Tonga", "TO"},
    {"Trinidad and Tobago", "TT"},
    {"Tunisia", "TN"},
    {"Turkey", "TR"},
    {"Turkmenistan", "TM"},
    {"Turks and Caicos Islands", "TC"},
    {"Tuvalu", "TV"},
    {"Uganda", "UG"},
    {"Ukraine", "UA"},
    {"United Arab Emirates", "AE"},
    {"United Kingdom", "GB"},
    {"United States", "US"},
    {"United States Minor Outlying Islands", "UM"},
    {"Uruguay", "UY"},
    {"Uzbekistan", "UZ"},
    {"Vanuatu", "VU"},
    {"Venezuela", "VE"},
    {"Viet Nam", "VN"},
    {"Virgin Islands, British", "VG"},
    {"Virgin Islands, U.S.", "VI"},
    {"Wallis and Futuna", "WF"},
    {"Western Sahara", "EH"},
    {"Yemen", "YE"},
    {"Zambia", "ZM"},
    {"Zimbabwe", "ZW"},
    // Names with bytes above 127.
    {"\xC3\x85land Islands", "AX"},
    {"C\xC3\xB4te d'Ivoire", "CI"},
    {"Cura\xC3\xA7\x61o", "CW"},
    {"R\xC3\xA9union", "RE"},
    {"Saint Barth\xC3\xA9lemy", "BL"},
    {"S\xC3\xA3o Tom\xC3\xA9 and Pr\xC3\xADncipe", "ST"},
    {"T\xC3\xBCrkiye", "TR"},
    {"\xC3\x96sterreich", "AT"},
    {"\xC3\xB6sterreich", "AT"},
    {"\xC3\x96STERREICH", "AT"},
    {"Deutschland", "DE"},
    {"Espa\xC3\xB1\x61", "ES"},
    {"\xE6\x97\xA5\xE6\x9C\xAC", "JP"},
    {"\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F", "RU"},
    {"\xD6sterreich", "AT"},
    {"Fran\xE7\x61is", "FR"},
    // What the database gives for addresses of no one country.
    {"Anonymous Proxy", "A1"},
    {"Satellite Provider", "A2"},
    {"Asia/Pacific Region", "AP"},
    {"Europe", "EU"},
    {"European Union", "EU"},
    {"Private Network", "ZZ"},
    {"Unknown", "--"},
    {"Reserved", "XX"},
};

// A threshold, not a cap: End looks at the buffer only once a line is complete, so the buffer may
// pass 1 MiB by part of a line before it is flushed.
constexpr std::size_t kFlushSize = 1 << 20;
// Gap spreads this from half to one and a half times the mean, here 16 to 48 MiB, so a log of 16
// MiB or less gets no such line.
constexpr uint64_t kLongLineGap = 32ull << 20;       // bytes between long lines, on average
// The first one falls 64 to 192 MiB into the log, so the 64 MiB log that micro_bench.cpp makes has
// none.
constexpr uint64_t kLongPlusLineGap = 128ull << 20;  // the same for long plus lines

// Entry 0 is also the name that Write puts in the closing line.
const char* const kSystemNames[] = {"Harbour Light BBS", "Harbour Light BBS (node 2)",
                                    "HARBOUR LIGHT"};
const char* const kUsers[] = {"sysop", "marta", "old_salt", "k.ferro", "guest", "quill",
                              "Bjorn", "ada",   "nemo",     "T.Ruiz",  "vex",   "lighthouse"};
const char* const kFiles[] = {"NODELIST.Z12", "ZORFAQ.TXT", "TIDES2024.ZIP", "NEWFILES.LST",
                              "DOORS.ARC",    "MAP.GIF",    "ECHOMAIL.PKT",  "README.1ST"};
// Each text ends in a blank because a number follows it directly. Session uses entry 0 by its
// index for the node line, so that entry must stay first.
const char* const kNotes[] = {
    "user session started on node ", "nodelist compiled, entries: ",
    "mailer idle, queue length ",    "event MAINT finished with errorlevel ",
    "answering call on line ",
};

// N comes from the array itself, so a longer list needs no change here, but it does change which
// entry a given draw selects and so the logs a seed gives.
template <std::size_t N>
const char* OneOf(Rng& rng, const char* const (&list)[N]) {
  return list[rng.Below(N)];
}

// Writes the lines of one log into a sink: a file, or a string in memory.
class LogWriter {
 public:
  // A null text selects the file, anything else the string. The writer keeps references to log and
  // countries, so both must outlive it. The two Gap calls are the first draws from the generator,
  // and their order is part of what a seed means.
  LogWriter(const DayLog& log, const CountryPicker& countries, std::string* text)
      : log_(log), countries_(countries), rng_(log.seed), text_(text) {
    std::snprintf(date_, sizeof date_, "%04d-%02d-%02d", log.year, log.month, log.day);
    if (text_ == nullptr) {
      file_ = std::fopen(log.path.c_str(), "wb");
      if (file_ == nullptr) throw std::runtime_error("cannot create " + log.path);
    }
    next_long_ = Gap(kLongLineGap);
    next_long_plus_ = Gap(kLongPlusLineGap);
    // Twice the flush threshold leaves room for the line that crosses it, so the buffer need not
    // grow while the log is written.
    out_.reserve(kFlushSize * 2);
  }
  // Closes the file when Write has thrown halfway. After a complete Write the pointer is already
  // null and nothing is left to do.
  ~LogWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }

  // Meant to be called once, since it closes the file. The size is checked between events only, so
  // the log runs past log_.bytes by the rest of the last event and the closing lines. Even a size
  // of 0 gives the opening and closing lines.
  void Write() {
    Note("Log opened by zor server");
    SystemName();
    while (written_ + out_.size() < log_.bytes) Event();
    // The server names the system again as it closes the log.
    Plus("-S: NUL SYS ");
    out_ += kSystemNames[0];
    End();
    // Adds a further line and leaves out End, so the text stops right after the address with no
    // line end.
    if (!log_.last_line_ended) {
      Plus("-Disconnect ");
      Address();
    }
    // The last part of the buffer is mostly below the threshold, so nothing else would write it.
    Flush();
    if (file_ != nullptr) {
      // The member is cleared before fclose because a failed close still ends the use of the
      // stream. If the throw left the pointer set, the destructor would close it a second time.
      // The result is checked since fclose writes out what stdio still holds, and a full disk may
      // show only here.
      FILE* f = file_;
      file_ = nullptr;
      if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + log_.path);
    }
  }

 private:
  // Gives a position from mean / 2 to just under 3 * mean / 2 past written_, which averages to the
  // mean. Bytes still in the buffer are not counted, so the distance really starts at the last
  // flush.
  uint64_t Gap(uint64_t mean) { return written_ + mean / 2 + rng_.Next() % mean; }

  void Flush() {
    // Moves the buffer to its target and its size into written_. The sum of written_ and
    // out_.size() is the same before and after, so a flush in the middle of a line disturbs
    // neither time stamps nor gaps.
    if (text_ != nullptr) {
      text_->append(out_);
    } else if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) {
      throw std::runtime_error("cannot write " + log_.path);
    }
    written_ += out_.size();
    out_.clear();
  }

  // The time of day advances with the log, so a full log covers the day.
  void Stamp() {
    // Scales the position to the 1440 minutes of a day. With 999 bytes asked for, position 500
    // gives 500 * 1440 / 1000 = 720, which is 12:00. The added 1 keeps the divisor from being
    // zero.
    uint64_t minute = (written_ + out_.size()) * 1440 / (log_.bytes + 1);
    // Lines begun past the asked size, such as the closing ones, would otherwise show 24:00 or
    // later.
    if (minute > 1439) minute = 1439;
    // Exactly enough for a blank, five characters of time, a blank and the terminator. The limit
    // on the minute keeps the hour to two digits.
    char when[8];
    std::snprintf(when, sizeof when, " %02u:%02u ", static_cast<unsigned>(minute / 60),
                  static_cast<unsigned>(minute % 60));
    out_ += date_;
    out_ += when;
  }

  // Starts a plus line: "+ ", the date and time, then `text`.
  void Plus(std::string_view text) {
    // Leaves the line open so that the caller can add to it; the caller must then call End. Note,
    // in contrast, ends its line itself.
    out_ += "+ ";
    Stamp();
    out_ += text;
  }
  // A line of the server's own that is no plus line.
  void Note(std::string_view text) {
    out_ += "  ";
    Stamp();
    out_ += text;
    End();
  }

  void Number(uint32_t n) { out_ += std::to_string(n); }
  // A caller's address, which stays the same through a session.
  void NewAddress() {
    // These three networks are reserved for documentation, so the made-up callers are not real
    // hosts. The last number runs from 1 to 254, leaving out the network and broadcast addresses.
    static const char* const kNets[] = {"198.51.100.", "203.0.113.", "192.0.2."};
    address_ = OneOf(rng_, kNets);
    address_ += std::to_string(rng_.Below(254) + 1);
  }
  void Address() { out_ += address_; }

  // Ends a line: mostly with the log's own line end, now and then with a
  // short run of other or mixed ones, as when the server was restarted.
  void End() {
    LineEnd end = log_.line_end;
    // The line that starts a run still gets the log's own end; the run covers the 1 to 400 lines
    // after it. With a start once in 4000 lines and about 200 lines a run, roughly one line in
    // twenty belongs to a run.
    if (run_left_ > 0) {
      --run_left_;
      // The cast relies on LineEnd having exactly three values, numbered from 0.
      end = run_mixed_ ? static_cast<LineEnd>(rng_.Below(3)) : run_end_;
    } else if (rng_.OneIn(4000)) {
      run_left_ = rng_.Below(400) + 1;
      run_mixed_ = rng_.OneIn(3);
      // Drawn for mixed runs too, where it goes unused. It may also equal the log's own line end,
      // and then the run does not show.
      run_end_ = static_cast<LineEnd>(rng_.Below(3));
    }
    switch (end) {
      case LineEnd::kLf:
        out_ += '\n';
        break;
      case LineEnd::kCrLf:
        out_ += "\r\n";
        break;
      case LineEnd::kCr:
        // If an empty line ended by LF comes next, the two ends stand side by side and read as one
        // CRLF.
        out_ += '\r';
        break;
    }
    if (out_.size() >= kFlushSize) Flush();
  }

  void SystemName() {
    Plus("-S: NUL SYS ");
    out_ += OneOf(rng_, kSystemNames);
    End();
  }

  void CountryLine() {
    const CountryPicker::Country& c = countries_.Pick(rng_);
    std::string name = countries_.Spell(rng_, c.name);
    // One draw settles all three rare forms, so each comes about once in 1000 country lines and no
    // two of them meet in one line. The usual form is "-Country  Norway (NO)", with two blanks
    // before the name and one after it.
    uint32_t odd = rng_.Below(1000);
    if (odd == 0) {
      Plus("-Country ");  // a single blank after the word
    } else {
      Plus("-Country  ");
    }
    out_ += name;
    if (odd == 1) {
      out_ += '(';  // no blank before the code: an empty name
    } else {
      out_ += " (";
    }
    // The code keeps its capitals even when Spell has changed the case of the name.
    out_ += c.code;
    out_ += ')';
    if (odd == 2) out_ += " -Blocked connection";
    End();
  }

  // One caller: connect, country or a block, what the user does, disconnect.
  void Session() {
    NewAddress();
    Plus("-Connect from ");
    Address();
    End();
    // One caller in eight is turned away: the session is then two lines, with neither a country
    // nor a disconnect.
    if (rng_.OneIn(8)) {
      Plus("-Blocked connection from ");
      Address();
      End();
      return;
    }
    CountryLine();
    // Written out by hand because Note would end the line before the node number is added.
    out_ += "  ";
    Stamp();
    out_ += kNotes[0];
    Number(rng_.Below(4) + 1);
    End();
    // Zero to three actions, so a session that is let in takes four to seven lines.
    for (uint32_t n = rng_.Below(4); n > 0; --n) {
      switch (rng_.Below(3)) {
        case 0:
          Plus("-Login ");
          out_ += OneOf(rng_, kUsers);
          break;
        case 1:
          Plus("-Download ");
          out_ += OneOf(rng_, kFiles);
          break;
        default:
          out_ += "    ";
          Stamp();
          out_ += "transfer of ";
          out_ += OneOf(rng_, kFiles);
          out_ += " complete, ";
          Number(rng_.Below(900000) + 100);
          out_ += " bytes";
          break;
      }
      End();
    }
    Plus("-Disconnect ");
    Address();
    End();
  }

  // Lines that look like the marked ones but are not, or only just are.
  void OddLine() {
    // Cases 0 to 12 are named and default takes 13, so each form is equally likely. A new case
    // needs a larger bound here, or it is never drawn.
    switch (rng_.Below(14)) {
      case 0:
        Plus("-country  norway (no)");  // markers are matched in their case
        break;
      case 1:
        Plus("-blocked connection from ");
        Address();
        break;
      case 2:
        out_ += " + ";  // a blank before the plus: no plus line
        Stamp();
        out_ += "-Country  Norway (NO)";
        break;
      case 3:
        out_ += '+';
        break;
      case 4:
        out_ += "+x";
        break;
      case 5:
        Plus("-Blocked connections from ");
        Address();
        break;
      case 6:
        // The same marker twice in one line, which tells counting lines from counting matches.
        Plus("-Blocked connection -Blocked connection");
        break;
      case 7:
        Plus("-Country   (XX)");  // three blanks: the name is one blank
        break;
      case 8:
        // Two different markers in one line, country first; case 12 has them the other way round.
        Plus("-Country  Peru (PE) -S: NUL SYS Harbour Light BBS");
        break;
      case 9:
        Plus("-Blocked connection -Country  Chile (CL)");
        break;
      case 10:
        // The country marker's letters are all here, but the word runs on instead of ending in
        // blanks.
        Plus("-Countryside tour announced");
        break;
      case 11:
        out_ += "+2024-01-05 x";  // no blank after the plus
        break;
      case 12:
        Plus("-S: NUL SYS Harbour -Country  Peru (PE)");
        break;
      default:
        // The words "NUL SYS" come once without their "-S: " before the full marker does.
        Plus("NUL SYS early -S: NUL SYS Harbour Light BBS");
        break;
    }
    End();
  }

  // Line noise: NUL, Ctrl-Z and bytes above 127, in a plus line or not.
  void Noise() {
    if (rng_.OneIn(2)) {
      Plus("-Modem ");
    } else {
      out_ += "  ";
      Stamp();
      out_ += "modem ";
    }
    // Writes 4 to 43 bytes. The set holds neither CR nor LF, so the noise cannot break the line in
    // two.
    for (uint32_t n = rng_.Below(40) + 4; n > 0; --n) {
      // NUL is listed twice and so comes up twice as often as the others. The braces add no
      // terminator, so sizeof is the true number of entries.
      static const char kBytes[] = {'\0', '\x1a', '\x7f', '\x80', '\xff', '~', '#', '\0'};
      out_ += kBytes[rng_.Below(sizeof kBytes)];
    }
    End();
  }

  // A very long line: a dump that the server logged whole. Mostly no plus
  // line; a long plus line is rarer and shorter, since it is held whole.
  void LongLine(bool plus) {
    uint64_t size =
        plus ? (64u << 10) + rng_.Next() % (960u << 10) : (64u << 10) + rng_.Next() % (4032u << 10);
    if (plus) {
      Plus("-Message ");
    } else {
      out_ += "  ";
      Stamp();
      out_ += "dump ";
    }
    static const char kText[] = "0123456789abcdefghijklmnopqrstuvwxyz -Country=Ko (";
    for (uint64_t n = 0; n < size; ++n) {
      // Characters are drawn singly, so the marker's letters are frequent but a whole marker
      // appears only by chance. The - 1 leaves out the terminator of the string.
      out_ += kText[rng_.Below(sizeof kText - 1)];
      // End comes only after the whole line, so without this check the buffer would grow to
      // several MiB.
      if (out_.size() >= kFlushSize) Flush();
    }
    // Puts a marker at the very end of half the long plus lines, far from where the line starts.
    if (plus && rng_.OneIn(2)) out_ += " -Blocked connection";
    End();
  }

  void Event() {
    uint64_t at = written_ + out_.size();
    // Due long lines go before the random choice. If both kinds are due, the plain one is written
    // now and the plus line waits for the next event.
    if (at >= next_long_) {
      LongLine(false);
      next_long_ = Gap(kLongLineGap);
      return;
    }
    if (at >= next_long_plus_) {
      LongLine(true);
      next_long_plus_ = Gap(kLongPlusLineGap);
      return;
    }
    // Out of 1000 events 780 are sessions, 80 other plus lines, 100 notes, 25 odd lines, 10 noise,
    // 1 a system name and 4 empty lines. These are shares of events, not lines, since a session
    // writes several.
    uint32_t r = rng_.Below(1000);
    if (r < 780) {
      Session();
    } else if (r < 860) {
      switch (rng_.Below(4)) {
        case 0:
          Plus("-Mail packet from 2:280/");
          Number(rng_.Below(9000) + 1);
          break;
        case 1:
          Plus("-Poll 2:280/");
          Number(rng_.Below(9000) + 1);
          out_ += " done";
          break;
        case 2:
          Plus("-Login failed for ");
          out_ += OneOf(rng_, kUsers);
          break;
        default:
          Plus("-Hangup on line ");
          Number(rng_.Below(4) + 1);
          break;
      }
      End();
    } else if (r < 960) {
      out_ += "  ";
      Stamp();
      out_ += kNotes[rng_.Below(std::size(kNotes))];
      Number(rng_.Below(5000));
      End();
    } else if (r < 985) {
      OddLine();
    } else if (r < 995) {
      Noise();
    } else if (r < 996) {
      SystemName();
    } else {
      End();  // an empty line
    }
  }

  const DayLog& log_;
  const CountryPicker& countries_;
  Rng rng_;
  // Null when the log goes to a file; otherwise the caller's string, which the writer only appends
  // to.
  std::string* text_ = nullptr;
  FILE* file_ = nullptr;
  char date_[16];
  // Text made but not yet handed on; written_ counts what came before it.
  std::string out_;
  // Stands in until the first session, since an odd line or the last line of a tiny log may need
  // an address earlier.
  std::string address_ = "192.0.2.1";
  uint64_t written_ = 0;
  uint64_t next_long_ = 0;
  uint64_t next_long_plus_ = 0;
  uint32_t run_left_ = 0;
  bool run_mixed_ = false;
  LineEnd run_end_ = LineEnd::kLf;
};

}  // namespace

// The index in countries_ is the rank: after the shuffle, cumulative_[i] is the sum of the weights
// of entries 0 to i. The two lists must keep the same length and order, because Pick finds a place
// in one and reads the other.
CountryPicker::CountryPicker(uint64_t seed) {
  for (const auto& c : kCountries) countries_.push_back({c[0], c[1]});
  // Which countries call most often is the seed's choice.
  Rng rng(seed);
  // A Fisher-Yates shuffle from the end, each entry trading places with one at or before it. The
  // standard leaves open how std::shuffle uses its generator, so that could give another order
  // with another library.
  for (std::size_t i = countries_.size(); i > 1; --i)
    std::swap(countries_[i - 1], countries_[rng.Below(static_cast<uint32_t>(i))]);
  // Zipf-like weights: the first country calls about a hundred times as often
  // as the hundredth.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < countries_.size(); ++i) {
    // The weights are 1000001, 500001, 333334 and so on, which makes the sums 1000001, 1500002,
    // 1833336. The + 1 keeps a weight from becoming zero, so the sums strictly rise. The total is
    // a little over 6 million, far inside 32 bits.
    sum += static_cast<uint32_t>(1000000.0 / std::pow(static_cast<double>(i + 1), 1.0)) + 1;
    cumulative_.push_back(sum);
  }
}

// Changes nothing but the caller's generator, so the threads of make_logs.cpp can share one
// picker, each writer drawing from its own Rng.
const CountryPicker::Country& CountryPicker::Pick(Rng& rng) const {
  uint32_t r = rng.Below(cumulative_.back());
  // Finds the first sum greater than r. A draw of 1000000 gives entry 0 and 1000001 gives entry 1;
  // lower_bound would put the latter in entry 0 as well. As r is below the last sum, the search
  // never reaches the end.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), r);
  return countries_[static_cast<std::size_t>(it - cumulative_.begin())];
}

std::string CountryPicker::Spell(Rng& rng, const std::string& name) const {
  std::string s = name;
  uint32_t r = rng.Below(100);
  // Of 100 draws, 0 to 89 keep the name, 90 to 94 put it in upper case, 95 and 96 in lower case,
  // and 97 to 99 toss a coin for each byte. Peru thus becomes PERU at 92 and peru at 95.
  if (r < 90) return s;
  for (char& c : s) {
    // OneIn is reached only for mixed case, so only then does the length of the name affect how
    // many draws are used.
    bool upper = r < 95 || (r >= 97 && rng.OneIn(2));
    // Only ASCII letters change. Bytes above 127 fall outside both ranges whether char is signed
    // or not, so UTF-8 sequences stay whole.
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

void WriteDayLog(const DayLog& log, const CountryPicker& countries) {
  // The writer is a temporary, gone by the end of this statement, so the file is closed whether
  // Write returns or throws.
  LogWriter(log, countries, nullptr).Write();
}

std::string MakeDayLogText(const DayLog& log, const CountryPicker& countries) {
  std::string text;
  // The 8 MiB on top cover the overrun: the last event may be a dump of nearly 4 MiB, followed by
  // the closing lines. The string therefore need not be moved as it grows.
  text.reserve(log.bytes + (8u << 20));
  LogWriter(log, countries, &text).Write();
  return text;
}
