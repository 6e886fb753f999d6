/*
 * Checks read_song on songs built by the test song writer: the notes PCM channels play, the
 * problems damaged tracks raise, the errors of damaged headers, and the bank-name and rate
 * helpers. Most tests build a nine-channel song in which only one track differs, read it with
 * read_ok, and compare notes through played(), which makes offsets relative to the track's start.
 * Table cases run in a loop under SCOPED_TRACE, so a failure names its case.
 */
#include "song/song.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "support/song_writer.h"

namespace {

using adpack_test::SongLayout;
using adpack_test::SongTrack;
using adpack_test::write_song;

// Index of channel P, equal to kSongFirstPcmChannel.
constexpr int kP = 8;

// A note as a test expects it: the offset counts from its track's start.
struct Played {
  int table;
  int slot;
  int rate;
  std::size_t offset;
  // Defaulted equality, so that EXPECT_EQ can compare whole vectors of notes.
  bool operator==(const Played &) const = default;
};

// Used by gtest to print a failing note as table, slot, rate and relative offset.
void PrintTo(const Played &note, std::ostream *out) {
  *out << "{table " << note.table << ", slot " << note.slot << ", rate "
       << note.rate << ", at +" << note.offset << "}";
}

// Subtracts the channel's track offset from the layout, so expectations need not depend on where
// write_song placed the track.
std::vector<Played> played(const Song &song, const SongLayout &layout,
                           int channel) {
  std::vector<Played> notes;
  const auto index = static_cast<std::size_t>(channel);
  for (const SongNote &note : song.channels[index].notes)
    notes.push_back(
        {note.table, note.slot, note.rate, note.offset - layout.tracks[index]});
  return notes;
}

// A track holding only its end, for the channels under no test.
std::string ended() { return SongTrack().end().bytes(); }

// Nine channels, every one but P only ending.
SongLayout song_with_p(const std::string &p) {
  std::vector<std::string> tracks(9, ended());
  tracks[kP] = p;
  return write_song("A song", "bank", tracks);
}

// EXPECT rather than ASSERT: a failed read still returns the song, so the later expectations
// report too.
Song read_ok(const std::string &bytes) {
  Song song;
  std::string err;
  EXPECT_TRUE(read_song(bytes, &song, &err)) << err;
  return song;
}

struct NotesCase {
  const char *title;
  SongTrack track;
  std::vector<Played> notes;
};

// The expected offsets place the repeat start at 0 to 2, note 1 at 3, the repeat end at 5 to 7 and
// note 2 at 8. Note 1 is recorded once, because the walk never goes back.
SongTrack repeated() {
  SongTrack t;
  const std::size_t start = t.repeat_start(2);
  t.note(1).repeat_end(start).note(2).end();
  return t;
}

// The escape is patched to jump just past the repeat end. The walk goes straight on, so all three
// notes are recorded, with note 3 at 13.
SongTrack escaped() {
  SongTrack t;
  const std::size_t start = t.repeat_start(3);
  t.note(1);
  const std::size_t escape = t.repeat_escape();
  t.note(2).repeat_end(start);
  t.patch_jump(escape, t.here());
  return t.note(3).end();
}

// Rate codes 0 to 7 are recorded as given, even 5 to 7, which song_rate_kind calls unknown in
// standard mode.
SongTrack every_rate() {
  SongTrack t;
  for (int rate = 0; rate < 8; ++rate) t.rate(rate).note(5);
  return t.end();
}

// Every command with operands, each operand a byte that would be a note if
// it were read as a command.
const char kOperands[] =
    "\xFF\x90"
    "\xFE\x90\x90"
    "\xFC\x90"
    "\xFB\x90"
    "\xF8\x90"
    "\xF0\x90"
    "\xEF\x90"
    "\xE9\x90"
    "\xF2\x90\x90"
    "\xFA"
    "\xF9"
    "\xF7"
    "\xEE"
    "\xEA\x80"
    "\xEB\x00\x90\x90\x90\x90"
    "\xEC\x81"
    "\xE7\x01\x90"
    "\xE7\x02\x90\x90\x90\x90\x90\x90"
    "\xE7\x03\x90"
    "\xF6\x90\x00";
// sizeof counts the closing NUL. The size is passed explicitly, because the bytes include 00.
const std::size_t kOperandsSize = sizeof kOperands - 1;

// Offsets are expected relative to the track. The notes are spaced as if a note, rate or table
// command took two bytes and a detune three. Detune 58 and 59 sit on either side of 64 - 5; -5 and
// -6 sit on either side of 5. In "loop ends the walk", the E7 05 after the loop would be a problem
// if it were read. "E7 00" builds its string with a length, since the literal would stop at the
// NUL.
const NotesCase kNotesCases[] = {
    {"first offset of each distinct note",
     SongTrack().note(0).note(95).rest(10).note(0).end(),
     {{0, 0, 4, 0}, {0, 95, 4, 2}}},
    {"empty track", SongTrack().end(), {}},
    {"rate changes the note",
     SongTrack().rate(0).note(1).rate(3).note(1).end(),
     {{0, 1, 0, 2}, {0, 1, 3, 6}}},
    {"every rate code",
     every_rate(),
     {{0, 5, 0, 2},
      {0, 5, 1, 6},
      {0, 5, 2, 10},
      {0, 5, 3, 14},
      {0, 5, 4, 18},
      {0, 5, 5, 22},
      {0, 5, 6, 26},
      {0, 5, 7, 30}}},
    {"detune just short of the next slot",
     SongTrack().detune(58).note(10).end(),
     {{0, 10, 4, 3}}},
    {"detune up one slot",
     SongTrack().detune(59).note(10).end(),
     {{0, 11, 4, 3}}},
    {"detune down, still the same slot",
     SongTrack().detune(-5).note(10).end(),
     {{0, 10, 4, 3}}},
    {"detune down one slot",
     SongTrack().detune(-6).note(10).end(),
     {{0, 9, 4, 3}}},
    {"detune back to none",
     SongTrack().detune(-6).note(10).detune(0).note(10).end(),
     {{0, 9, 4, 3}, {0, 10, 4, 8}}},
    {"@ plays no table in standard mode",
     SongTrack().table(3).note(2).end(),
     {{0, 2, 4, 2}}},
    {"repeat", repeated(), {{0, 1, 4, 3}, {0, 2, 4, 8}}},
    {"repeat with an escape",
     escaped(),
     {{0, 1, 4, 3}, {0, 2, 4, 8}, {0, 3, 4, 13}}},
    {"loop ends the walk",
     SongTrack().note(1).loop(0).raw("\xE7\x05").note(2),
     {{0, 1, 4, 0}}},
    {"operands are skipped",
     SongTrack().raw({kOperands, kOperandsSize}).note(7).end(),
     {{0, 7, 4, kOperandsSize}}},
    {"E7 00 ends",
     SongTrack().note(1).raw(std::string("\xE7\0", 2)).note(2),
     {{0, 1, 4, 0}}},
    {"E7 07 ends", SongTrack().note(1).raw("\xE7\x07").note(2), {{0, 1, 4, 0}}},
    {"E7 FF ends", SongTrack().note(1).raw("\xE7\xFF").note(2), {{0, 1, 4, 0}}},
    {"E6 ends", SongTrack().note(1).raw("\xE6").note(2), {{0, 1, 4, 0}}},
    {"E0 ends", SongTrack().note(1).raw("\xE0").note(2), {{0, 1, 4, 0}}},
};

// Every case must read as nine channels without E8 and raise no problem, so a wrong operand count
// or a missed end would show up as a problem or an extra note.
TEST(SongNotes, OnChannelPInStandardMode) {
  for (const NotesCase &test : kNotesCases) {
    SCOPED_TRACE(test.title);
    const SongLayout layout = song_with_p(test.track.bytes());
    const Song song = read_ok(layout.bytes);
    EXPECT_EQ(song.channel_count, 9);
    EXPECT_FALSE(song.eight_voice);
    EXPECT_THAT(song.problems, testing::IsEmpty());
    EXPECT_EQ(played(song, layout, kP), test.notes);
  }
}

// All nine channels play note 3, but only P, the first PCM channel, records it.
TEST(SongNotes, FmChannelsPlayNoSamples) {
  std::vector<std::string> tracks(9, SongTrack().note(3).end().bytes());
  const SongLayout layout = write_song("t", "b", tracks);
  const Song song = read_ok(layout.bytes);
  for (int channel = 0; channel < kP; ++channel)
    EXPECT_THAT(song.channels[static_cast<std::size_t>(channel)].notes,
                testing::IsEmpty());
  EXPECT_EQ(played(song, layout, kP), (std::vector<Played>{{0, 3, 4, 0}}));
}

// Track A starts with E8, which makes 16 channels. P and Q take their tables, and rate 5 makes a
// separate note. W shows that table 0 set again is kept apart from the earlier table-less notes
// only by slot. Channel 10 never uses a table, so saw_table stays false.
TEST(SongNotes, EightVoiceModeTablesAndChannels) {
  std::vector<std::string> tracks(16, ended());
  tracks[0] = SongTrack().eight_voice().note(1).end().bytes();
  tracks[kP] = SongTrack().table(3).note(1).end().bytes();
  tracks[9] =
      SongTrack().note(1).table(2).note(1).rate(5).note(1).end().bytes();
  tracks[15] = SongTrack().rate(7).note(95).table(0).note(0).end().bytes();
  const SongLayout layout = write_song("t", "b", tracks);
  const Song song = read_ok(layout.bytes);
  EXPECT_EQ(song.channel_count, 16);
  EXPECT_TRUE(song.eight_voice);
  EXPECT_THAT(song.problems, testing::IsEmpty());
  EXPECT_EQ(played(song, layout, kP), (std::vector<Played>{{3, 1, 4, 2}}));
  EXPECT_EQ(played(song, layout, 9),
            (std::vector<Played>{{0, 1, 4, 0}, {2, 1, 4, 4}, {2, 1, 5, 8}}));
  EXPECT_EQ(played(song, layout, 15),
            (std::vector<Played>{{0, 95, 7, 2}, {0, 0, 7, 6}}));
  EXPECT_THAT(song.channels[0].notes, testing::IsEmpty());
  EXPECT_TRUE(song.channels[kP].saw_table);
  EXPECT_FALSE(song.channels[10].saw_table);
}

// In standard mode the table command leaves notes at table 0, yet saw_table is still set.
TEST(SongNotes, StandardModeRemembersTheIgnoredTable) {
  const Song with =
      read_ok(song_with_p(SongTrack().table(1).end().bytes()).bytes);
  const Song without = read_ok(song_with_p(ended()).bytes);
  EXPECT_TRUE(with.channels[kP].saw_table);
  EXPECT_FALSE(without.channels[kP].saw_table);
}

struct DamageCase {
  const char *title;
  int channel;
  SongTrack track;
  // The file ends with the track.
  bool cut;
  // Relative to the start of the track, like Played offsets.
  std::size_t offset;  // from the track's start
  SongProblemKind kind;
  std::vector<Played> notes;
};

// Worked cases. "no end" stops at the byte at offset 2. "LFO cut" has shape 00, which needs five
// operands. F5 80 00 jumps 32768 back, before the file. F4 7F FF jumps 32767 forward, past it.
// Detune -6 puts note 0 at slot -1 twice, which is reported once, and note 1 at slot 0, recorded
// at offset 7. Detune 64 moves note 95 to slot 96.
const DamageCase kDamageCases[] = {
    {"no end",
     kP,
     SongTrack().note(1).rest(2),
     true,
     2,
     SongProblemKind::kPastEnd,
     {{0, 1, 4, 0}}},
    {"note without its duration",
     kP,
     SongTrack().note(1).raw("\x85"),
     true,
     2,
     SongProblemKind::kPastEnd,
     {{0, 1, 4, 0}}},
    {"detune cut",
     kP,
     SongTrack().raw("\xF3\x00"),
     true,
     0,
     SongProblemKind::kPastEnd,
     {}},
    {"extension cut",
     kP,
     SongTrack().raw("\xE7"),
     true,
     0,
     SongProblemKind::kPastEnd,
     {}},
    {"extension operands cut",
     kP,
     SongTrack().raw("\xE7\x02\x01\x02"),
     true,
     0,
     SongProblemKind::kPastEnd,
     {}},
    {"LFO cut",
     kP,
     SongTrack().raw("\xEA\x00\x01"),
     true,
     0,
     SongProblemKind::kPastEnd,
     {}},
    {"end of track cut",
     kP,
     SongTrack().note(4).raw("\xF1"),
     true,
     2,
     SongProblemKind::kPastEnd,
     {{0, 4, 4, 0}}},
    {"loop cut",
     kP,
     SongTrack().raw("\xF1\xFF"),
     true,
     0,
     SongProblemKind::kPastEnd,
     {}},
    {"unknown extension 04",
     kP,
     SongTrack().note(1).raw("\xE7\x04").note(2).end(),
     false,
     2,
     SongProblemKind::kUnknownExtension,
     {{0, 1, 4, 0}}},
    {"unknown extension 06 on an FM channel",
     2,
     SongTrack().raw("\xE7\x06").end(),
     false,
     0,
     SongProblemKind::kUnknownExtension,
     {}},
    {"repeat end before the file",
     kP,
     SongTrack().note(1).raw("\xF5\x80\x00").note(2).end(),
     false,
     2,
     SongProblemKind::kOffsetOutside,
     {{0, 1, 4, 0}}},
    {"repeat escape past the file",
     kP,
     SongTrack().raw("\xF4\x7F\xFF").note(2).end(),
     false,
     0,
     SongProblemKind::kOffsetOutside,
     {}},
    {"loop past the file",
     kP,
     SongTrack().note(1).raw("\xF1\x7F\xFF"),
     false,
     2,
     SongProblemKind::kOffsetOutside,
     {{0, 1, 4, 0}}},
    {"detune below slot 0",
     kP,
     SongTrack().detune(-6).note(0).note(0).note(1).end(),
     false,
     3,
     SongProblemKind::kSlotOutside,
     {{0, 0, 4, 7}}},
    {"detune above slot 95",
     kP,
     SongTrack().note(95).detune(64).note(95).end(),
     false,
     5,
     SongProblemKind::kSlotOutside,
     {{0, 95, 4, 0}}},
};

TEST(SongDamage, TracksSayChannelAndOffset) {
  for (const DamageCase &test : kDamageCases) {
    SCOPED_TRACE(test.title);
    // P is the last track, so a cut file ends with it.
    std::vector<std::string> tracks(9, ended());
    tracks[static_cast<std::size_t>(test.channel)] = test.track.bytes();
    SongLayout layout = write_song("t", "b", tracks);
    const std::size_t track =
        layout.tracks[static_cast<std::size_t>(test.channel)];
    // The file is cut just after the tested track. This holds only for P, so the reader runs into
    // the file's end.
    if (test.cut) {
      ASSERT_EQ(test.channel, kP);
      layout.bytes.resize(track + test.track.bytes().size());
    }
    const Song song = read_ok(layout.bytes);
    // Exactly one problem: a walk stops at its first problem, and a slot outside the range is
    // reported once.
    ASSERT_EQ(song.problems.size(), 1u);
    const SongProblem &problem = song.problems[0];
    EXPECT_EQ(problem.channel, test.channel);
    EXPECT_EQ(problem.offset, track + test.offset);
    EXPECT_EQ(problem.kind, test.kind);
    EXPECT_THAT(problem.text, testing::HasSubstr("channel "));
    EXPECT_EQ(played(song, layout, kP), test.notes);
  }
}

TEST(SongDamage, TrackOffsetOutsideTheFile) {
  SongLayout layout = song_with_p(SongTrack().note(1).end().bytes());
  // The offset field of channel D (index 3). Set to FFFF, it points far past this small file.
  const std::size_t field = layout.base + 2 + 2 * 3;
  layout.bytes[field] = '\xFF';
  layout.bytes[field + 1] = '\xFF';
  const Song song = read_ok(layout.bytes);
  ASSERT_EQ(song.problems.size(), 1u);
  EXPECT_EQ(song.problems[0].channel, 3);
  EXPECT_EQ(song.problems[0].offset, field);
  EXPECT_EQ(song.problems[0].kind, SongProblemKind::kOffsetOutside);
  EXPECT_THAT(song.problems[0].text, testing::HasSubstr("channel D"));
  // P is still read after D's problem.
  EXPECT_EQ(played(song, layout, kP), (std::vector<Played>{{0, 1, 4, 0}}));
}

// Jumps into themselves, nested repeats a player would go round 255 times
// each, and every channel on the same track: the walk still reads each
// byte of a track once per channel.
TEST(SongDamage, LoopingSongCostsItsBytes) {
  // In 8-voice mode each block is 200 nested repeat starts, one note, a repeat end and an escape
  // that both jump to themselves, then 200 repeat ends. The final loop goes back to the last
  // block. A walk that followed the jumps would never finish.
  SongTrack t;
  t.eight_voice();
  int blocks = 0;
  std::size_t block = 0;
  while (t.here() < 60000) {
    block = t.here();
    std::vector<std::size_t> starts;
    for (int depth = 0; depth < 200; ++depth)
      starts.push_back(t.repeat_start(255));
    // Equal counts need a distinct slot per block, so fewer than 97 blocks.
    t.note(blocks++ % 96);
    t.raw("\xF5\xFF\xFD").raw("\xF4\xFF\xFD");
    for (; !starts.empty(); starts.pop_back()) t.repeat_end(starts.back());
  }
  t.loop(block);
  // Only A's bytes matter. Below, every channel's offset field is overwritten with A's, so all 16
  // walk the same track.
  std::vector<std::string> tracks(16, "");
  tracks[0] = t.bytes();
  SongLayout layout = write_song("t", "b", tracks);
  for (int channel = 0; channel < 16; ++channel) {
    const std::size_t field =
        layout.base + 2 + 2 * static_cast<std::size_t>(channel);
    layout.bytes[field] = layout.bytes[layout.base + 2];
    layout.bytes[field + 1] = layout.bytes[layout.base + 3];
  }
  const Song song = read_ok(layout.bytes);
  EXPECT_EQ(song.channel_count, 16);
  EXPECT_THAT(song.problems, testing::IsEmpty());
  // Each command read moves at least one byte, so steps cannot exceed channels times bytes.
  EXPECT_LE(song.steps, 16 * t.bytes().size());
  EXPECT_EQ(song.channels[kP].notes.size(), static_cast<std::size_t>(blocks));
  EXPECT_GT(blocks, 40);
}

struct HeaderCase {
  const char *title;
  std::string bytes;
  const char *err;  // a part of the error
};

// For "nine offsets cut", base is 3 and the first track's byte is 00, so 9 channels need 23 bytes,
// but 22 are given. In the 16-channel case, offset 4 points at E8, so 37 bytes are needed and 36
// are given.
const HeaderCase kHeaderCases[] = {
    {"no 1A", "title\r\n", "1A"},
    {"bank name without its end",
     "t\r\n\x1a"
     "bank",
     "no end (00)"},
    {"header before channel A", std::string("t\x1a\0\0\0\0", 6),
     "before channel A"},
    {"nine offsets cut", std::string("t\x1a\0", 3) + std::string(19, '\0'),
     "its 9 channels"},
    {"sixteen offsets cut",
     std::string("t\x1a\0", 3) + std::string("\0\0\0\4\xE8", 5) +
         std::string(28, '\0'),
     "its 16 channels"},
};

TEST(SongHeader, DamagedHeaderIsAnError) {
  for (const HeaderCase &test : kHeaderCases) {
    SCOPED_TRACE(test.title);
    Song song;
    std::string err;
    EXPECT_FALSE(read_song(test.bytes, &song, &err));
    EXPECT_THAT(err, testing::HasSubstr(test.err));
  }
}

TEST(SongHeader, TitleAndBankName) {
  // Title bytes outside ASCII are kept as they are.
  const SongLayout layout =
      write_song("\x83\x65\x83\x58\x83\x67 song", "voices",
                 std::vector<std::string>(9, ended()));
  const Song song = read_ok(layout.bytes);
  EXPECT_EQ(song.title, "\x83\x65\x83\x58\x83\x67 song");
  EXPECT_EQ(song.bank_name, "voices");
  EXPECT_EQ(song.base, layout.base);
  EXPECT_EQ(song.channels.size(), 9u);
  EXPECT_EQ(song.channels[kP].track, layout.tracks[kP]);

  // The title ends at the first CR or LF, or at 1A without either.
  std::string bare = std::string("abc\x1a\0", 5) + std::string(20, '\0');
  // No CR or LF, so the title stops at 1A. 00 right after 1A gives an empty bank name, and the 20
  // zeros just hold nine offsets from base 5.
  EXPECT_EQ(read_ok(bare).title, "abc");
  EXPECT_EQ(read_ok(bare).bank_name, "");
  std::string lf = "one\ntwo\r\n\x1a" + std::string(21, '\0');
  // The first LF ends the title, even before the CR LF.
  EXPECT_EQ(read_ok(lf).title, "one");
}

// The base is 6, so "LZX" lies at base + 4. The E7 bytes after it would be problems if they were
// read as tracks.
TEST(SongHeader, CompressedSongStops) {
  const std::string bytes = std::string(
                                "t\r\n\x1a"
                                "b\0\0\0\0\0LZX",
                                13) +
                            std::string(40, '\xE7');
  const Song song = read_ok(bytes);
  EXPECT_TRUE(song.compressed);
  EXPECT_EQ(song.bank_name, "b");
  EXPECT_THAT(song.channels, testing::IsEmpty());
  EXPECT_THAT(song.problems, testing::IsEmpty());
}

// Uppercase ".PDX" is appended unless the name already ends with a dot and PDX in any case.
TEST(SongBankFileName, PdxAppendedUnlessThere) {
  const std::pair<const char *, const char *> kCases[] = {
      {"", ""},
      {"voices", "voices.PDX"},
      {"voices.PDX", "voices.PDX"},
      {"voices.pdx", "voices.pdx"},
      {"voices.PdX", "voices.PdX"},
      {"voices.pd", "voices.pd.PDX"},
      {"voicespdx", "voicespdx.PDX"},
      {".PDX", ".PDX"},
      {"PDX", "PDX.PDX"},
  };
  for (const auto &[name, file] : kCases)
    EXPECT_EQ(song_bank_file_name(name), file) << name;
}

// ADPCM codes give the same answer in both modes; codes 5 to 7 are known only in 8-voice mode, and
// -1 and 8 are never known.
TEST(SongRate, KindAndHz) {
  struct {
    int rate;
    bool eight_voice;
    SongRateKind kind;
    int hz;
  } const kCases[] = {
      {0, false, SongRateKind::kAdpcm, 3906},
      {1, false, SongRateKind::kAdpcm, 5208},
      {2, false, SongRateKind::kAdpcm, 7813},
      {3, true, SongRateKind::kAdpcm, 10417},
      {4, false, SongRateKind::kAdpcm, 15625},
      {5, true, SongRateKind::kPcm16, 15625},
      {6, true, SongRateKind::kPcm8, 15625},
      {7, true, SongRateKind::kSilent, 0},
      {5, false, SongRateKind::kUnknown, 0},
      {8, true, SongRateKind::kUnknown, 0},
      {-1, true, SongRateKind::kUnknown, 0},
  };
  for (const auto &test : kCases) {
    SCOPED_TRACE(test.rate);
    EXPECT_EQ(song_rate_kind(test.rate, test.eight_voice), test.kind);
    EXPECT_EQ(song_rate_hz(test.rate, test.eight_voice), test.hz);
  }
}

}  // namespace
