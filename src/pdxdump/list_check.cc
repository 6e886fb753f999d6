/*
 * Checks a list the way adpack would read it, without building a bank. check_list derives the
 * list's and the bank's names and reads the list in pieces of at most LIST_LINE_SIZE - 1 bytes,
 * passing each piece to one Checker. The Checker parses each piece with parse_list_line and lets
 * decide_entry rule on every entry, answering each fact the rule asks for. Along the way it tracks
 * the bank's end, the names placed so far and the last entry to take each slot. Problems, notes,
 * entries and the slot table all go into the ListReport, which finish completes after the last
 * line.
 */
#include "pdxdump/list_check.h"

#include <cstring>
#include <map>

#include "bank/bank_layout.h"
#include "bank/entry_rule.h"
#include "list/list_reader.h"
#include "pdxdump/sound_file.h"
#include "platform/platform.h"
#include "support/error.h"
#include "support/file_names.h"
#include "support/names.h"
#include "support/stream.h"

namespace {

// Room for the ".pdl" or ".pdx" that the names may gain.
constexpr std::size_t NAME_SLACK = 8;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

bool is_separator(char byte) { return byte == ' ' || byte == '='; }

std::string on_line(int line) { return "line " + std::to_string(line) + ": "; }

// Past the end this gives zero, so lookahead at the tail of the text fails to match without a
// bounds check at each call.
unsigned char byte_at(const std::string &text, std::size_t at) {
  return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

// A digit from the full-width forms, in Shift_JIS or in UTF-8.
bool is_full_width_digit(const std::string &text, std::size_t at) {
  // The Shift_JIS form takes two bytes and the UTF-8 form three; a sequence cut off by the end
  // reads zeros and never matches.
  unsigned char first = byte_at(text, at), second = byte_at(text, at + 1);
  if (first == 0x82) return second >= 0x4f && second <= 0x58;
  unsigned char third = byte_at(text, at + 2);
  return first == 0xef && second == 0xbc && third >= 0x90 && third <= 0x99;
}

// What the parse looks at: the bytes before the first line feed or zero.
std::string parsed_part(const std::string &piece) {
  // The explicit length is needed, or the literal would stop at its zero and only the line feed
  // would be sought.
  return piece.substr(0, piece.find_first_of(std::string("\n\0", 2)));
}

// Why a skipped line that reads as an entry to a person is skipped, or null.
const char *why_entry_skipped(const std::string &text) {
  std::size_t at = 0;
  // The mark is skipped before the blanks, so a line with both is blamed on the mark. The checks
  // then run in order: mark, blanks, full-width digits. A plain digit at the very start returns
  // null, because the parse refused that line for some other reason.
  bool mark = text.compare(0, 3, "\xef\xbb\xbf") == 0;
  if (mark) at = 3;
  std::size_t start = at;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool wide = is_full_width_digit(text, at);
  if (!wide && !(at < text.size() && is_digit(text[at]))) return nullptr;
  if (mark) return "it begins with a UTF-8 byte-order mark";
  if (at > start) return "it begins with blanks or tabs";
  if (wide) return "its slot is written in full-width digits";
  return nullptr;
}

// The name as written between the slot and a comment, without the
// separators around it; null when adpack reads it unchanged but for those.
bool squeezed_name(const std::string &text, std::string *written) {
  // Skips the slot up to the first separator, cuts the text at the first '*', then trims
  // separators from both ends. For example, "3 = my song.pcm" leaves "my song.pcm", which still
  // holds a blank, so the result is true.
  std::size_t at = 0;
  while (at < text.size() && !is_separator(text[at])) ++at;
  std::size_t end = text.find('*', at);
  if (end == std::string::npos) end = text.size();
  while (at < end && is_separator(text[at])) ++at;
  while (end > at && is_separator(text[end - 1])) --end;
  *written = text.substr(at, end - at);
  for (char byte : *written)
    if (is_separator(byte)) return true;
  return false;
}

// Leading zeros are dropped but the last digit is kept: "007x" gives "7", "000" gives "0", and
// text without a leading digit gives "".
std::string leading_digits(const std::string &text) {
  std::size_t end = 0;
  while (end < text.size() && is_digit(text[end])) ++end;
  std::size_t start = 0;
  while (start + 1 < end && text[start] == '0') ++start;
  return text.substr(start, end - start);
}

// "a/b.pcm" gives "a", "/b.pcm" gives "/", and a bare "b.pcm" gives ".".
std::string directory_of(const std::string &name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? name.substr(0, 1) : name.substr(0, slash);
}

// A name that starts with a slash or holds a colon, as a drive does, is not relative; an empty
// name is not relative either.
bool is_relative(const std::string &name) {
  return !name.empty() && name[0] != '/' && name[0] != '\\' &&
         name.find(':') == std::string::npos;
}

std::string last_component(const std::string &name) {
  std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The sample's first bytes. Returns 0, or -1 when it cannot be read, with
// the reason in *reason.
int read_head(const std::string &name, unsigned char *head, std::size_t *count,
              std::string *reason) {
  // Reads in a loop because a read may return fewer bytes than asked. Zero ends the loop early, so
  // *count can stay below SOUND_FILE_HEAD_SIZE for a short file. The file is closed on both the
  // success path and the error path.
  PlatformFile file;
  if (platform_open_regular(name.c_str(), &file) != PLATFORM_OK) {
    *reason = platform_error().reason;
    return -1;
  }
  *count = 0;
  while (*count < SOUND_FILE_HEAD_SIZE) {
    std::ptrdiff_t got =
        platform_read(file, head + *count, SOUND_FILE_HEAD_SIZE - *count);
    if (got < 0) {
      *reason = platform_error().reason;
      platform_close(file);
      return -1;
    }
    if (got == 0) break;
    *count += static_cast<std::size_t>(got);
  }
  platform_close(file);
  return 0;
}

// The entry that holds a slot; take_slot overwrites it when a later line gives the same slot.
struct Winner {
  std::uint64_t offset, length;
  int line;
};

// The run told again, line by line: each entry decided by adpack's own rule,
// then what adpack's copy would meet.
class Checker {
 public:
  explicit Checker(ListReport *report) : report_(report) {}

  void check_line(int number, int piece, const std::string &raw) {
    // entry_index stays -1 for a line that is no entry.
    CheckedLine line = {number, piece, false, 0, {}, -1};
    char buffer[LIST_LINE_SIZE];
    // raw must be shorter than LIST_LINE_SIZE for the terminator to fit; check_list passes pieces
    // read into a buffer of that size.
    std::memcpy(buffer, raw.data(), raw.size());
    buffer[raw.size()] = '\0';
    char name[LIST_NAME_SIZE];
    line.entry = parse_list_line(buffer, &line.slot, name) == 1;
    std::string text = parsed_part(raw);
    if (line.entry) {
      line.name = name;
      // check_entry pushes exactly one entry, through take_slot or at its end, so the current size
      // is the index this line's entry will get.
      line.entry_index = static_cast<int>(report_->entries.size());
      check_entry(number, line.slot, line.name, text);
      // This must come after check_entry, because it inspects the problem that check_entry has
      // just recorded for this line.
      note_beside_list(number, line.name);
    } else if (const char *why = why_entry_skipped(text)) {
      problem(number, LIST_PROBLEM_SKIPPED_ENTRY, false,
              "adpack skips this line, which looks like an entry: " +
                  std::string(why));
    }
    report_->lines.push_back(line);
  }

  void note(int line, ListNoteKind kind, const std::string &text) {
    report_->notes.push_back(
        {line, kind, (line > 0 ? on_line(line) : std::string()) + text});
  }

  // Only the first stopping problem records where adpack stops and gains the remark; later
  // stopping problems are kept without it.
  void problem(int line, ListProblemKind kind, bool stops,
               const std::string &text) {
    std::string said = (line > 0 ? on_line(line) : std::string()) + text;
    if (stops && !report_->stops) {
      report_->stops = true;
      report_->stops_at_line = line;
      said += " (adpack stops here)";
    }
    report_->problems.push_back({line, kind, stops, said});
  }

  // When nothing was placed, end_ still holds its start, so bank_size is the table alone. Slots
  // come out in ascending order, from the map's order.
  void finish() {
    report_->bank_size = end_;
    for (const auto &[slot, winner] : table_)
      report_->slots.push_back(
          {slot, winner.offset, winner.length, winner.line});
  }

 private:
  // A name that names nothing from here may name a sample that sits beside
  // a list in another directory, as its maker had it.
  void note_beside_list(int line, const std::string &name) {
    // Acts only when the newest problem is this line's not-found and the name is relative.
    if (report_->problems.empty()) return;
    const ListProblem &last = report_->problems.back();
    if (last.line != line || last.kind != LIST_PROBLEM_NOT_FOUND ||
        !is_relative(name))
      return;
    std::string dir = directory_of(report_->list_name);
    // A list in the current directory has nothing beside it that the name missed.
    if (dir == ".") return;
    std::string beside =
        dir + (dir.back() == '/' || dir.back() == '\\' ? "" : "/") + name;
    if (platform_look_up(beside.c_str()) != PLATFORM_NAMES_REGULAR) return;
    note(line, LIST_NOTE_BESIDE_LIST,
         quoted_name(name) + " names a file beside the list, in " +
             quoted_name(dir) +
             ": samples are named from the current directory, so run adpack "
             "from " +
             quoted_name(dir));
  }

  // What adpack does with the entry is adpack's own rule; the check finds
  // out the facts it asks for the way adpack does, and has its own words
  // for each refusal.
  void check_entry(int line, std::int32_t slot, const std::string &name,
                   const std::string &text) {
    // The entry starts as refused; only the share and place paths change its fate.
    CheckedEntry entry = {line, slot, name, {}, ENTRY_REFUSED, 0, 0, -1, 0};
    note_name(line, slot, name, text);
    EntryFacts facts = {};
    facts.slot = slot;
    // The lookup matches the exact spelling only, so the same file under another spelling is
    // placed again, and note_other_spelling reports that.
    auto placed = placed_.find(name);
    if (placed != placed_.end()) {
      facts.placed_before = true;
      facts.earlier_offset = report_->entries[placed->second].offset;
      facts.earlier_length = report_->entries[placed->second].length;
    }
    PlatformNamedKind kind = PLATFORM_NAMES_NOTHING;
    std::string path;
    EntryDecision decision;
    // decide_entry asks for one fact at a time. Each answer fills facts, and the loop asks again
    // until the verdict is no longer a question. kind and path are kept for copies.
    for (;;) {
      decision = decide_entry(facts);
      if (decision.verdict == VERDICT_ASK_IS_BANK) {
        kind = platform_look_up(name.c_str());
        path.assign(name.size(), '\0');
        // path is sized to name's length for platform_find_name to fill with the name as found on
        // disk. found_as is set only when that spelling differs.
        platform_find_name(name.c_str(), path.data());
        if (kind != PLATFORM_NAMES_NOTHING && path != name)
          entry.found_as = path;
        facts.is_bank = names_bank(name, kind) ? FACT_YES : FACT_NO;
      } else if (decision.verdict == VERDICT_ASK_SIZE) {
        // found is true only when the name names something and its size can be read. facts.end
        // gives the rule the bank's current end.
        facts.found = kind != PLATFORM_NAMES_NOTHING &&
                              platform_file_size(name.c_str(), &facts.size) == 0
                          ? FACT_YES
                          : FACT_NO;
        facts.end = end_;
      } else {
        break;
      }
    }
    if (decision.verdict == VERDICT_SHARE) {
      // The shared entry reuses the first entry's slot, line and found name for the report.
      const CheckedEntry &first = report_->entries[placed->second];
      entry.fate = ENTRY_SHARED;
      entry.offset = decision.offset;
      entry.length = decision.length;
      entry.shares_slot = first.slot;
      entry.shares_line = first.line;
      entry.found_as = first.found_as;
      take_slot(entry);
      return;
    }
    // An entry the rule placed can still fail in copies, for example on a directory or an
    // unreadable file. copies then records the problem itself, and the entry falls through to be
    // pushed as refused.
    if (decision.verdict == VERDICT_PLACE &&
        copies(&entry, path, kind, decision)) {
      take_slot(entry);
      return;
    }
    if (decision.verdict == VERDICT_REFUSE)
      refuse(entry, decision.refusal, text, facts.size);
    report_->entries.push_back(entry);
  }

  void refuse(const CheckedEntry &entry, EntryRefusal refusal,
              const std::string &text, std::uint64_t size) {
    const std::string &name = entry.name;
    int line = entry.line;
    switch (refusal) {
      case REFUSAL_SLOT_OUT_OF_RANGE: {
        // When the digits as written differ from the slot that was parsed, the message shows both.
        std::string digits = leading_digits(text);
        std::string slot = std::to_string(entry.slot);
        problem(
            line, LIST_PROBLEM_SLOT_OUT_OF_RANGE, true,
            "slot " +
                (digits == slot ? digits
                                : digits + " is read as " + slot + ", which") +
                " is outside 0 to " + std::to_string(BANK_SLOT_COUNT - 1));
        return;
      }
      case REFUSAL_SAMPLE_IS_BANK:
        problem(line, LIST_PROBLEM_BANK_AS_SAMPLE, true,
                quoted_name(name) + " is the bank itself");
        return;
      case REFUSAL_NOT_FOUND: {
        // An empty name counts as relative here, but it gets its own message below.
        bool relative = name.empty() || (name[0] != '/' && name[0] != '\\' &&
                                         name.find(':') == std::string::npos);
        problem(line, LIST_PROBLEM_NOT_FOUND, true,
                name.empty()
                    ? "the name is empty, and names no file"
                    : quoted_name(name) + " names no file" +
                          (relative ? " in the current directory" : ""));
        return;
      }
      case REFUSAL_TOO_LARGE:
        problem(line, LIST_PROBLEM_BANK_TOO_LARGE, true,
                quoted_name(name) + " (" + std::to_string(size) +
                    " bytes) would take the bank past 4 GiB - 1");
        return;
      case REFUSAL_NONE:
        return;
    }
  }

  void note_name(int line, std::int32_t slot, const std::string &name,
                 const std::string &text) {
    std::string digits = leading_digits(text);
    // leading_digits has already dropped zeros, so "05" read as 5 makes no note; only a slot read
    // as another number does.
    if (slot >= 0 && slot < BANK_SLOT_COUNT && digits != std::to_string(slot))
      note(line, LIST_NOTE_SLOT_WRAPS,
           "slot " + digits + " is read as " + std::to_string(slot));
    if (name.find('\t') != std::string::npos)
      note(line, LIST_NOTE_TAB_IN_NAME,
           "the name " + quoted_name(name) + " holds a tab");
    std::string written;
    if (squeezed_name(text, &written))
      note(line, LIST_NOTE_NAME_SQUEEZED,
           "blanks or '=' are removed from the name: " + quoted_name(written) +
               " is read as " + quoted_name(name));
  }

  bool names_bank(const std::string &name, PlatformNamedKind kind) {
    const std::string &bank = report_->bank_name;
    // An exact match, or any name that the platform says is the same file as the bank.
    if (name == bank || platform_same_file(name.c_str(), bank.c_str()))
      return true;
    // Not made yet: adpack makes it before it reads a line, and a name that
    // names nothing may find it then in another letter case.
    if (kind != PLATFORM_NAMES_NOTHING ||
        platform_file_kind(bank.c_str()) != PLATFORM_FILE_NONE)
      return false;
    // The bank is matched by its last component under the platform's name rules and by its
    // directory as the same file.
    return platform_same_name(last_component(name).c_str(),
                              last_component(bank).c_str()) &&
           platform_same_file(directory_of(name).c_str(),
                              directory_of(bank).c_str());
  }

  // What adpack's copy meets, once the rule has placed the entry: returns
  // whether the file's bytes go into the bank.
  bool copies(CheckedEntry *entry, const std::string &path,
              PlatformNamedKind kind, const EntryDecision &decision) {
    const std::string &name = entry->name;
    int line = entry->line;
    std::uint64_t size = decision.length;
    // A directory stops adpack. A FIFO or device is only warned about, and its head is not read.
    if (kind == PLATFORM_NAMES_DIRECTORY) {
      problem(line, LIST_PROBLEM_NOT_A_FILE, true,
              quoted_name(name) + " is a directory, not a sample");
      return false;
    }
    if (kind == PLATFORM_NAMES_SPECIAL) {
      problem(line, LIST_PROBLEM_NOT_A_FILE, false,
              quoted_name(name) +
                  " is a FIFO or a device, not a sample: adpack " + "copies " +
                  std::to_string(size) + " bytes of it");
    } else {
      unsigned char head[SOUND_FILE_HEAD_SIZE];
      std::size_t count = 0;
      std::string reason;
      // The head is read to see whether the file is a known sound file format, which yields a note
      // rather than a problem.
      if (read_head(path, head, &count, &reason) != 0) {
        problem(line, LIST_PROBLEM_UNREADABLE, true,
                quoted_name(name) + " cannot be read" +
                    (reason.empty() ? "" : ": " + reason));
        return false;
      }
      if (const char *format = sound_file_format(head, count))
        note(line, LIST_NOTE_SOUND_FILE,
             quoted_name(name) + " " + sound_file_remark(format));
      if (size == 0)
        note(line, LIST_NOTE_EMPTY_SAMPLE,
             quoted_name(name) + " is empty: slot " +
                 std::to_string(entry->slot) + " holds no sound");
      note_other_spelling(*entry, size);
    }
    entry->fate = ENTRY_PLACED;
    entry->offset = decision.offset;
    entry->length = size;
    // end_ moves to this sample's end, where the next placed sample will start.
    end_ = decision.offset + size;
    ++report_->distinct_samples;
    report_->data_bytes += size;
    // The caller pushes this entry through take_slot right after a true return, so the current
    // size is the index it will have.
    placed_[name] = report_->entries.size();
    same_size_[size].push_back(report_->entries.size());
    return true;
  }

  // Only entries of the same size are compared, since one file spelt two ways has one size; only
  // the first match gets a note.
  void note_other_spelling(const CheckedEntry &entry, std::uint64_t size) {
    auto group = same_size_.find(size);
    if (group == same_size_.end()) return;
    for (std::size_t index : group->second) {
      const CheckedEntry &other = report_->entries[index];
      if (!platform_same_file(entry.name.c_str(), other.name.c_str())) continue;
      note(entry.line, LIST_NOTE_TWO_SPELLINGS,
           quoted_name(entry.name) + " is the file of " +
               quoted_name(other.name) + " (line " +
               std::to_string(other.line) +
               ") spelt another way: adpack stores it twice");
      return;
    }
  }

  void take_slot(const CheckedEntry &entry) {
    auto earlier = table_.find(entry.slot);
    // The later line takes the slot, and the note names the line it overrides.
    if (earlier != table_.end())
      note(entry.line, LIST_NOTE_SLOT_TWICE,
           "slot " + std::to_string(entry.slot) + " is given again (line " +
               std::to_string(earlier->second.line) + "); this line wins");
    table_[entry.slot] = {entry.offset, entry.length, entry.line};
    report_->entries.push_back(entry);
  }

  ListReport *report_;
  // The data starts right after the table.
  std::uint64_t end_ = BANK_TABLE_SIZE;
  std::map<std::string, std::size_t> placed_;
  std::map<std::uint64_t, std::vector<std::size_t>> same_size_;
  std::map<int, Winner> table_;
};

}  // namespace

int check_list(const char *argument, ListReport *report, std::string *reason) {
  *report = ListReport{};
  reason->clear();
  std::string list_name = argument;
  // add_default_extension writes in place, so NAME_SLACK bytes of room come first; strlen then
  // trims the unused zeros away.
  list_name.resize(list_name.size() + NAME_SLACK);
  add_default_extension(list_name.data());
  list_name.resize(std::strlen(list_name.c_str()));
  std::string bank_name = list_name;
  bank_name.resize(bank_name.size() + NAME_SLACK);
  // The bank's name is derived from the list name after its extension was added, as the report
  // needs both names.
  make_bank_name(bank_name.data());
  bank_name.resize(std::strlen(bank_name.c_str()));
  report->list_name = list_name;
  report->bank_name = bank_name;

  Checker checker(report);
  // A list handed over as a pipe (/dev/fd/63) has no name to add ".pdl" to;
  // adpack would find nothing there, and the check says so.
  if (list_name != argument &&
      platform_file_kind(list_name.c_str()) == PLATFORM_FILE_NONE &&
      platform_file_kind(argument) == PLATFORM_FILE_OTHER) {
    checker.note(0, LIST_NOTE_READ_AS_GIVEN,
                 quoted_name(list_name) +
                     " names nothing, so the list is read " + "from " +
                     quoted_name(argument) +
                     " as given; adpack would not find it");
    report->list_name = list_name = argument;
  }
  // A directory is refused with this reason before any attempt to open it.
  if (platform_file_kind(list_name.c_str()) == PLATFORM_FILE_DIRECTORY) {
    *reason = "Is a directory";
    return -1;
  }
  Stream *list = stream_open(list_name.c_str(), "rt");
  if (!list) {
    *reason = platform_error().reason;
    return -1;
  }
  // The bank overwriting the list stops adpack, but the check still reads the whole list.
  if (bank_name == list_name ||
      platform_same_file(bank_name.c_str(), list_name.c_str()))
    checker.problem(
        0, LIST_PROBLEM_BANK_IS_LIST, true,
        "adpack would write the bank over the list " + quoted_name(list_name));

  // number counts the file's lines and piece counts the reads within one line.
  int number = 1, piece = 1;
  std::size_t line_bytes = 0;
  for (;;) {
    char line[LIST_LINE_SIZE];
    std::size_t length = 0;
    ListLineRead read = read_list_line(list, line, &length);
    if (read == LIST_LINE_FAILED) {
      *reason = platform_error().reason;
      stream_close(list);
      return -1;
    }
    if (read == LIST_LINE_END) break;
    std::string raw(line, length);
    bool ended = raw.back() == '\n';
    // A line that filled the last read to the brim leaves its line feed
    // alone for the next: an empty line to adpack, and no piece of the line.
    if (ended && length == 1 && piece > 1)
      --piece;
    else
      checker.check_line(number, piece, raw);
    // line_bytes leaves out the line feed and sums the line's length over all its pieces for the
    // long-line note.
    line_bytes += ended ? length - 1 : length;
    // A line ends at its line feed or, with none, at the end of the data.
    if (ended || stream_eof(list)) {
      if (piece > 1)
        checker.note(number, LIST_NOTE_LONG_LINE,
                     "the line holds " + std::to_string(line_bytes) +
                         " bytes: adpack reads it as " + std::to_string(piece) +
                         " lines of at most " +
                         std::to_string(LIST_LINE_SIZE - 1) + " bytes");
      ++number;
      piece = 1;
      line_bytes = 0;
    } else {
      ++piece;
    }
    // adpack's loop ends as soon as a read meets the end of the data.
    if (stream_eof(list)) break;
  }
  stream_close(list);
  checker.finish();
  return 0;
}

// Any value outside the listed kinds gives "unknown", as do the two functions below.
const char *list_problem_kind_name(ListProblemKind kind) {
  switch (kind) {
    case LIST_PROBLEM_SLOT_OUT_OF_RANGE:
      return "slot_out_of_range";
    case LIST_PROBLEM_NOT_FOUND:
      return "not_found";
    case LIST_PROBLEM_NOT_A_FILE:
      return "not_a_file";
    case LIST_PROBLEM_UNREADABLE:
      return "unreadable";
    case LIST_PROBLEM_BANK_AS_SAMPLE:
      return "bank_as_sample";
    case LIST_PROBLEM_BANK_TOO_LARGE:
      return "bank_too_large";
    case LIST_PROBLEM_SKIPPED_ENTRY:
      return "skipped_entry";
    case LIST_PROBLEM_BANK_IS_LIST:
      return "bank_is_list";
  }
  return "unknown";
}

const char *list_note_kind_name(ListNoteKind kind) {
  switch (kind) {
    case LIST_NOTE_SLOT_TWICE:
      return "slot_twice";
    case LIST_NOTE_SLOT_WRAPS:
      return "slot_wraps";
    case LIST_NOTE_TAB_IN_NAME:
      return "tab_in_name";
    case LIST_NOTE_NAME_SQUEEZED:
      return "name_squeezed";
    case LIST_NOTE_SOUND_FILE:
      return "sound_file";
    case LIST_NOTE_EMPTY_SAMPLE:
      return "empty_sample";
    case LIST_NOTE_TWO_SPELLINGS:
      return "two_spellings";
    case LIST_NOTE_LONG_LINE:
      return "long_line";
    case LIST_NOTE_READ_AS_GIVEN:
      return "read_as_given";
    case LIST_NOTE_BESIDE_LIST:
      return "beside_list";
  }
  return "unknown";
}

const char *entry_fate_name(EntryFate fate) {
  switch (fate) {
    case ENTRY_PLACED:
      return "placed";
    case ENTRY_SHARED:
      return "shared";
    case ENTRY_REFUSED:
      return "refused";
  }
  return "unknown";
}
