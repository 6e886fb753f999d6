/*
 * Reads a song file's header and walks each channel's track once, collecting for the PCM channels
 * the distinct notes the track can play. read_song finds the title, the bank name and the base,
 * stops early on a compressed song, then reads one 16-bit offset per channel and gives each track
 * that lies inside the file to a fresh TrackWalk. A damaged header is the only error; a damaged
 * track becomes a problem on the Song. TrackWalk carries the channel's table, rate and detune as
 * commands change them, and keeps notes and reported slots per channel.
 */
#include "song/song.h"

#include <set>
#include <tuple>

namespace {

// Gives 0 to 255, so a byte above 7F is not sign-extended where char is signed.
unsigned byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// Big-endian: bytes 12 34 give 0x1234; the caller keeps at + 1 inside bytes.
unsigned be16(std::string_view bytes, std::size_t at) {
  return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1);
}

// Two's complement of a 16-bit word: 0xFFFD gives -3 and 0x8000 gives -32768.
int signed16(unsigned word) {
  return word >= 0x8000 ? static_cast<int>(word) - 0x10000
                        : static_cast<int>(word);
}

std::string hex(std::size_t value) { return song_offset_text(value); }

// A byte's text is "0x" and four digits, so dropping four characters leaves two: E7 gives
// "0x00E7", then "E7".
std::string hex_byte(unsigned value) { return hex(value).substr(4); }

std::string channel_name(int channel) {
  // Index 0 to 7 gives A to H, 8 gives P and 9 to 15 give Q to W; channel must lie in 0 to 15.
  static const char kNames[] = "ABCDEFGHPQRSTUVW";
  return std::string("channel ") + kNames[channel];
}

// Operand bytes of the commands F0-FF and E0-EF whose length is fixed; -1
// for those whose length depends on their operand or that end the track.
int operand_bytes(unsigned command) {
  switch (command) {
    case 0xFF:
    case 0xFD:
    case 0xFC:
    case 0xFB:
    case 0xF8:
    case 0xF0:
    case 0xEF:
    case 0xED:
    case 0xE9:
      return 1;
    case 0xFE:
    case 0xF6:
    case 0xF5:
    case 0xF4:
    case 0xF3:
    case 0xF2:
      return 2;
    case 0xFA:
    case 0xF9:
    case 0xF7:
    case 0xEE:
    case 0xE8:
      return 0;
    default:
      return -1;
  }
}

class TrackWalk {
 public:
  TrackWalk(std::string_view bytes, Song *song, int channel)
      : bytes_(bytes), song_(song), channel_(channel) {}

  void run(std::size_t at) {
    const bool pcm = channel_ >= kSongFirstPcmChannel;
    SongChannel &out = song_->channels[static_cast<std::size_t>(channel_)];
    int table = 0;
    int rate = kSongStartRate;
    int detune = 0;
    // The offset of the command read last, so that a track running off the end is reported at a
    // command inside the file.
    std::size_t last = at;
    while (at < bytes_.size()) {
      ++song_->steps;
      last = at;
      const unsigned command = byte_at(bytes_, at);
      std::size_t operands = 0;
      // Bytes 00 to 7F take no operand, and 80 to DF take one, which follows the note.
      if (command < 0x80) {
        operands = 0;
      } else if (command < 0xE0) {
        operands = 1;
      } else if (int fixed = operand_bytes(command); fixed >= 0) {
        operands = static_cast<std::size_t>(fixed);
      } else if (command == 0xF1) {
        // F1 00 ends the track. Any other first byte makes it a loop whose two operand bytes are a
        // jump, so F1 FF at the file's end fails the second check.
        if (!has(at, 1)) return past_end(at);
        if (byte_at(bytes_, at + 1) == 0) return;
        if (!has(at, 2)) return past_end(at);
        // The loop ends the walk: all it can reach has been met.
        jump_inside(at, 3);
        return;
      } else if (command == 0xEC || command == 0xEB || command == 0xEA) {
        if (!has(at, 1)) return past_end(at);
        const unsigned shape = byte_at(bytes_, at + 1);
        // With shape 80 or 81 only the shape byte follows; otherwise five bytes follow, as in EB
        // 00 then four more.
        operands = shape == 0x80 || shape == 0x81 ? 1 : 5;
      } else if (command == 0xE7) {
        if (!has(at, 1)) return past_end(at);
        const unsigned sub = byte_at(bytes_, at + 1);
        // Sub 00, or 07 and above, ends the walk with no problem. Subs 04 to 06 stop the walk with
        // a problem, because the next command cannot be found.
        if (sub == 0 || sub >= 7) return;
        if (sub >= 4) {
          return problem(
              at, SongProblemKind::kUnknownExtension,
              "extension command E7 " + hex_byte(sub) + " of unknown length");
        }
        // The count includes the sub byte: E7 02 and six bytes is 7, while E7 01 or E7 03 and one
        // byte is 2.
        operands = sub == 2 ? 7 : 2;
      } else {
        return;  // E0-E6: end of track
      }
      // The command and all its operands must lie in the file; otherwise the walk stops with
      // past_end at this command.
      if (!has(at, operands)) return past_end(at);

      if (command >= 0x80 && command < 0xE0) {
        // FM channels still step over their notes, but only PCM channels record them.
        if (pcm) note(&out, at, command, table, rate, detune);
      } else if (command == 0xFD) {
        out.saw_table = true;
        // Any channel marks that it saw the command. The table value is taken only in 8-voice
        // mode, so in standard mode notes keep table 0.
        if (song_->eight_voice)
          table = static_cast<int>(byte_at(bytes_, at + 1));
      } else if (command == 0xED) {
        rate = static_cast<int>(byte_at(bytes_, at + 1));
      } else if (command == 0xF3) {
        detune = signed16(be16(bytes_, at + 1));
      } else if (command == 0xF5 || command == 0xF4) {
        // Not followed: the repeat's notes are met walking straight on.
        if (!jump_inside(at, 3)) return;
      }
      at += 1 + operands;
    }
    // Reached only when the bytes run out without an end command.
    past_end(last);
  }

 private:
  bool has(std::size_t at, std::size_t operands) const {
    // The loop keeps at below size, so the subtraction cannot wrap. With size 10 and at 8, one
    // operand fits and two do not.
    return bytes_.size() - at > operands;
  }

  void problem(std::size_t at, SongProblemKind kind, const std::string &text) {
    song_->problems.push_back(
        {channel_, at, kind,
         channel_name(channel_) + " at " + hex(at) + ": " + text});
  }

  void past_end(std::size_t at) {
    problem(at, SongProblemKind::kPastEnd,
            "the track runs past the end of the file");
  }

  // Whether the jump of the command at `at`, counted from the byte after
  // its operand, lands inside the file.
  bool jump_inside(std::size_t at, std::size_t length) {
    // The last two bytes of the command are a signed offset from the byte after it. F5 FF FD at
    // 100 gives 103 - 3 = 100, a jump to itself, which still counts as inside.
    const long long target = static_cast<long long>(at + length) +
                             signed16(be16(bytes_, at + length - 2));
    if (target >= 0 && target < static_cast<long long>(bytes_.size()))
      return true;
    problem(at, SongProblemKind::kOffsetOutside,
            "a jump to " + std::to_string(target) + " leaves the file");
    return false;
  }

  void note(SongChannel *out, std::size_t at, unsigned command, int table,
            int rate, int detune) {
    // 64 steps per note plus 5 plus detune. Note 8A gives 640 + 5. Detune 58 gives 703, which is
    // slot 10; detune 59 gives 704, slot 11; detune -6 gives 639, slot 9.
    const int pitch = (static_cast<int>(command - 0x80) << 6) + 5 + detune;
    // Arithmetic shift: a detune below slot 0 gives a negative slot.
    const int slot = pitch >> 6;
    if (slot < 0 || slot >= kSongSlots) {
      // Each outside slot is reported once per channel; the note is dropped either way.
      if (outside_.insert(slot).second) {
        problem(at, SongProblemKind::kSlotOutside,
                "note " + hex_byte(command) + " with detune " +
                    std::to_string(detune) + " plays slot " +
                    std::to_string(slot) + ", outside 0 to 95");
      }
      return;
    }
    // Only the first note with each (table, slot, rate) is kept, with its offset.
    if (seen_.insert({table, slot, rate}).second)
      out->notes.push_back({table, slot, rate, at});
  }

  std::string_view bytes_;
  Song *song_;
  int channel_;
  std::set<std::tuple<int, int, int>> seen_;
  std::set<int> outside_;
};

}  // namespace

bool read_song(std::string_view bytes, Song *song, std::string *err) {
  *song = Song();
  // The title ends at the first 1A; a file without one has no readable header.
  const std::size_t header_end = bytes.find('\x1a');
  if (header_end == std::string_view::npos) {
    *err = "no end of the title (1A) in the file's " +
           std::to_string(bytes.size()) + " bytes";
    return false;
  }
  // The title runs to the first CR or LF. With neither before 1A, substr takes everything and
  // resize cuts it back: "abc" 1A gives "abc".
  song->title = std::string(bytes.substr(0, bytes.find_first_of("\r\n")));
  if (song->title.size() > header_end) song->title.resize(header_end);
  // The bank name runs from just after 1A to the next 00; it is empty when 00 follows 1A directly.
  const std::size_t name_end = bytes.find('\0', header_end + 1);
  if (name_end == std::string_view::npos) {
    *err = "the bank name from " + hex(header_end + 1) + " has no end (00)";
    return false;
  }
  song->bank_name =
      std::string(bytes.substr(header_end + 1, name_end - header_end - 1));
  song->base = name_end + 1;
  const std::size_t base = song->base;
  // Needs seven bytes from base, with "LZX" at base + 4; the song is then returned with no
  // channels read.
  if (bytes.size() - base >= 7 && bytes.substr(base + 4, 3) == "LZX") {
    song->compressed = true;
    return true;
  }
  if (bytes.size() - base < 4) {
    *err = "the header at " + hex(base) + " ends before channel A's offset";
    return false;
  }
  // Channel A's offset lies at base + 2. If that track's first byte is E8, the song has 16
  // channels.
  const std::size_t first_track = base + be16(bytes, base + 2);
  song->eight_voice =
      first_track < bytes.size() && byte_at(bytes, first_track) == 0xE8;
  song->channel_count = song->eight_voice ? 16 : 9;
  // Two bytes per channel from base + 2: 9 channels end at base + 20, and 16 at base + 34.
  const std::size_t offsets_end =
      base + 2 + 2 * static_cast<std::size_t>(song->channel_count);
  if (bytes.size() < offsets_end) {
    *err = "the header at " + hex(base) + " ends before the offsets of its " +
           std::to_string(song->channel_count) + " channels";
    return false;
  }
  song->channels.resize(static_cast<std::size_t>(song->channel_count));
  for (int channel = 0; channel < song->channel_count; ++channel) {
    const std::size_t field = base + 2 + 2 * static_cast<std::size_t>(channel);
    const std::size_t track = base + be16(bytes, field);
    song->channels[static_cast<std::size_t>(channel)].track = track;
    // The problem is placed at the offset field, which lies in the file; the remaining channels
    // are still walked.
    if (track >= bytes.size()) {
      song->problems.push_back({channel, field, SongProblemKind::kOffsetOutside,
                                channel_name(channel) + " at " + hex(field) +
                                    ": the track at " + hex(track) +
                                    " lies outside the file"});
      continue;
    }
    // A fresh walk per channel, so the sets of seen notes and slots start empty for each channel.
    TrackWalk(bytes, song, channel).run(track);
  }
  return true;
}

std::string song_offset_text(std::size_t offset) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    // Uppercase digits, padded to four: 0x1A2 gives "0x01A2", and 0x12345 keeps all five digits.
    text.insert(text.begin(), kDigits[offset % 16]);
    offset /= 16;
  } while (offset != 0);
  while (text.size() < 4) text.insert(text.begin(), '0');
  return "0x" + text;
}

std::string song_bank_file_name(std::string_view bank_name) {
  if (bank_name.empty()) return "";
  if (bank_name.size() >= 4) {
    std::string_view end = bank_name.substr(bank_name.size() - 4);
    // The last four characters must be '.' and then P, D, X in any case. "voices.pd" ends "s.pd",
    // so ".PDX" is appended.
    bool is_pdx = end[0] == '.';
    for (std::size_t i = 1; i < 4; ++i) {
      const char upper = end[i] >= 'a' && end[i] <= 'z'
                             ? static_cast<char>(end[i] - 'a' + 'A')
                             : end[i];
      is_pdx = is_pdx && upper == ".PDX"[i];
    }
    if (is_pdx) return std::string(bank_name);
  }
  return std::string(bank_name) + ".PDX";
}

SongRateKind song_rate_kind(int rate, bool eight_voice) {
  // Codes 0 to 4 are ADPCM in both modes; 5 to 7 have a meaning only in 8-voice mode.
  if (rate >= 0 && rate <= 4) return SongRateKind::kAdpcm;
  if (!eight_voice) return SongRateKind::kUnknown;
  switch (rate) {
    case 5:
      return SongRateKind::kPcm16;
    case 6:
      return SongRateKind::kPcm8;
    case 7:
      return SongRateKind::kSilent;
    default:
      return SongRateKind::kUnknown;
  }
}

int song_rate_hz(int rate, bool eight_voice) {
  static const int kAdpcmHz[] = {3906, 5208, 7813, 10417, 15625};
  switch (song_rate_kind(rate, eight_voice)) {
    case SongRateKind::kAdpcm:
      // kAdpcm is returned only for codes 0 to 4, so rate indexes the table.
      return kAdpcmHz[rate];
    case SongRateKind::kPcm16:
    case SongRateKind::kPcm8:
      return 15625;
    default:
      return 0;
  }
}
