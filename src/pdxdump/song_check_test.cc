/*
 * Runs check_song against songs built track by track and banks built slot by slot, then compares
 * findings by kind, channel, table and slot. A table of cases covers silence, cuts, missing
 * tables, unknown rates, unplayed slots and extended banks. Separate tests check the figures
 * carried by findings, what happens when no bank is found, song_seconds, and the full text and
 * JSON reports. Every SongFinding passes through found, so each finding's text is also checked to
 * be one non-empty line.
 */
#include "pdxdump/song_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "pdxdump/hand_made_bank.h"
#include "pdxdump/report_song.h"
#include "support/song_writer.h"

namespace {

using adpack_test::SongTrack;
using adpack_test::write_song;

// Channel numbers of the first two PCM channels; song_channel_letter maps 8 to "P".
constexpr int kP = 8, kQ = 9;

// A track that only ends: the track used for every channel that plays nothing.
std::string ended() { return SongTrack().end().bytes(); }

// A song of 9 channels whose P plays p, or of 16 whose P to W play pcm.
std::string song_of(const std::vector<std::string> &pcm) {
  // The first eight channels play nothing, so every note under test is on P or a later channel.
  std::vector<std::string> tracks(8, ended());
  // With two PCM tracks, the first track's eight_voice marker switches the song to the 8-voice
  // mode; with one, it stays standard with 9 channels.
  if (pcm.size() > 1) tracks[0] = SongTrack().eight_voice().end().bytes();
  // The PCM tracks go after the eight; two of them make 10 tracks, and the loop below pads that to
  // 16 so R to W exist and end at once.
  for (const std::string &track : pcm) tracks.push_back(track);
  while (tracks.size() > 9 && tracks.size() < 16) tracks.push_back(ended());
  // The song names the bank 'kit', which the text reports quote as 'the song names 'kit''.
  return write_song("Test", "kit", tracks).bytes;
}

// Standard mode: P is the only PCM channel.
std::string nine(const SongTrack &p) { return song_of({p.bytes()}); }
// 8-voice mode: P and Q play, R to W only end.
std::string sixteen(const SongTrack &p, const SongTrack &q) {
  return song_of({p.bytes(), q.bytes()});
}

// One note per slot, in order. Notes before any rate() count as rate code 4, as the rates {2, 4}
// in GivesTheFiguresOfItsFindings show.
SongTrack plays(std::vector<int> slots) {
  SongTrack track;
  for (int slot : slots) track.note(slot);
  return track;
}

// What a finding concerns, as a case expects it.
struct Found {
  // Only these four fields are compared, so a case needs no offsets, lengths or texts. Fields left
  // at -1 expect a finding that concerns no channel, table or slot; for example, {SONG_UNPLAYED}
  // expects all three to be -1.
  SongFindingKind kind;
  int channel = -1;
  int table = -1;
  int slot = -1;
  // Defaulted equality lets EXPECT_EQ compare whole vectors of Found.
  bool operator==(const Found &) const = default;
};

// gtest uses this to print a mismatched Found as kind name and numbers instead of raw bytes.
void PrintTo(const Found &f, std::ostream *os) {
  *os << song_finding_kind_name(f.kind) << " channel " << f.channel << " table "
      << f.table << " slot " << f.slot;
}

// Keeps order, so expected findings must be listed in the order check_song emits them.
std::vector<Found> found(const std::vector<SongFinding> &findings) {
  std::vector<Found> list;
  for (const SongFinding &f : findings) {
    list.push_back({f.kind, f.channel, f.table, f.slot});
    // Every finding's text must be a single non-empty line, whatever the case expects.
    EXPECT_FALSE(f.text.empty());
    EXPECT_EQ(f.text.find('\n'), std::string::npos);
  }
  return list;
}

// EXPECT, not ASSERT: a song that fails to read is recorded and a default Song is still returned,
// so the case fails on its findings too.
Song read(const std::string &bytes) {
  Song song;
  std::string err;
  EXPECT_TRUE(read_song(bytes, &song, &err)) << err;
  return song;
}

// Passes the bank's size as both the table bytes and the file size. Slot data in the cases starts
// at 768 bytes per table: 768, 1536 and 2304 for one, two and three tables.
BankReport bank_of(const std::vector<HandSlot> &slots, std::size_t size,
                   std::size_t tables = 1) {
  const std::string bank = hand_made_bank(slots, size, tables);
  return check_bank(reinterpret_cast<const unsigned char *>(bank.data()),
                    bank.size(), bank.size());
}

// The title is also the gtest name, after case_name turns every non-alphanumeric character into
// '_'.
struct SongCase {
  const char *title;
  std::string song;
  std::vector<HandSlot> slots;
  std::size_t size;
  std::vector<Found> problems;
  std::vector<Found> notes;
  std::size_t tables = 1;  // of the bank: slot 96 is slot 0 of table 1
};

// Each HandSlot is {slot, offset, length}. Slot numbers past 95 address later tables: 99 is table
// 1 slot 3, and 192 is table 2 slot 0. In the 65536 case, 70000 plays 70000 mod 65536 = 4464 bytes
// and 65536 plays 0, so both are cut. The 0x1000010-byte slot is cut even in the 8-voice mode,
// which plays 70000 whole. It is reported once, on P. In the short table, the 500-byte file ends
// inside the first 768-byte table, before slot 70's entry. In the last case, slot 0's 768 + 200
// runs past the 868-byte file, so the bank check's own problem comes through.
const SongCase kCases[] = {
    {"every slot played and filled",
     nine(plays({0, 1}).end()),
     {{0, 768, 100}, {1, 868, 10}},
     878,
     {},
     {}},
    {"a note on an empty slot is silent",
     nine(plays({0, 3}).end()),
     {{0, 768, 100}},
     868,
     {{SONG_SILENT, kP, 0, 3}},
     {}},
    {"a filled slot of no bytes is silent",
     nine(plays({0, 2}).end()),
     {{0, 768, 100}, {2, 868, 0}},
     868,
     {{SONG_SILENT, kP, 0, 2}},
     {}},
    {"one empty slot at two rates is one problem",
     nine(plays({3}).rate(2).note(3).end()),
     {},
     768,
     {{SONG_SILENT, kP, 0, 3}},
     {}},
    {"an empty slot on two channels is a problem of each",
     sixteen(plays({3}).end(), plays({3}).end()),
     {},
     768,
     {{SONG_SILENT, kP, 0, 3}, {SONG_SILENT, kQ, 0, 3}},
     {}},
    {"F7 plays nothing, so its empty slot is no problem",
     sixteen(plays({0}).end(), SongTrack().rate(7).note(3).end()),
     {{0, 768, 100}},
     868,
     {},
     {}},
    {"the standard mode plays 65536 bytes and more modulo 65536",
     nine(plays({0, 1}).end()),
     {{0, 768, 70000}, {1, 768 + 70000, 65536}},
     768 + 70000 + 65536,
     {{SONG_CUT, kP, 0, 0}, {SONG_CUT, kP, 0, 1}},
     {}},
    {"some drivers stop at 65280 bytes",
     nine(plays({0}).end()),
     {{0, 768, 65281}},
     768 + 65281,
     {{SONG_CUT, kP, 0, 0}},
     {}},
    {"65280 bytes play whole",
     nine(plays({0}).end()),
     {{0, 768, 65280}},
     768 + 65280,
     {},
     {}},
    {"a cut slot is one problem however many channels play it",
     sixteen(plays({0}).end(), plays({0}).end()),
     {{0, 768, 0x1000010}},
     768 + 0x1000010,
     {{SONG_CUT, kP, 0, 0}},
     {}},
    {"the 8-voice mode plays long samples whole",
     sixteen(plays({0}).end(), SongTrack().end()),
     {{0, 768, 70000}},
     768 + 70000,
     {},
     {}},
    {"a table the bank does not have, once per channel",
     sixteen(plays({0}).end(),
             SongTrack().table(2).note(0).note(1).table(0).note(1).end()),
     {{0, 768, 100}, {1, 868, 10}},
     878,
     {{SONG_NO_TABLE, kQ, 2, -1}},
     {}},
    {"the standard mode ignores a table on P",
     nine(SongTrack().table(1).note(0).end()),
     {{0, 768, 100}},
     868,
     {},
     {{SONG_TABLE_IGNORED, kP, -1, -1}}},
    {"filled slots no channel plays",
     nine(plays({0}).end()),
     {{0, 768, 100}, {1, 868, 10}, {2, 768, 100}},
     878,
     {},
     {{SONG_UNPLAYED}}},
    {"16-bit PCM of an odd length; 8-bit PCM may be odd",
     sixteen(SongTrack().rate(6).note(1).end(),
             SongTrack().rate(5).note(0).note(1).end()),
     {{0, 768, 101}, {1, 869, 11}},
     880,
     {},
     {{SONG_ODD_16_BIT, kQ, 0, 0}, {SONG_ODD_16_BIT, kQ, 0, 1}}},
    {"a rate the standard mode does not have",
     nine(SongTrack().rate(5).note(0).note(1).end()),
     {{0, 768, 100}},
     868,
     {{SONG_UNKNOWN_RATE, kP, -1, -1}},
     {}},
    {"a rate the 8-voice mode does not have",
     sixteen(plays({0}).end(), SongTrack().rate(8).note(0).end()),
     {{0, 768, 100}},
     868,
     {{SONG_UNKNOWN_RATE, kQ, -1, -1}},
     {}},
    {"a damaged track",
     nine(plays({0}).raw("\xE7\x04")),
     {{0, 768, 100}},
     868,
     {{SONG_DAMAGED_TRACK, kP, -1, -1}},
     {}},
    {"a slot past the end of a short table",
     nine(plays({70}).end()),
     {},
     500,
     {{SONG_SILENT, kP, 0, 70}, {SONG_BANK_PROBLEM}},
     {}},
    {"every table of an extended bank",
     sixteen(plays({0}).end(),
             SongTrack().table(1).note(3).table(2).note(0).end()),
     {{0, 2304, 100}, {99, 2404, 10}, {192, 2414, 10}},
     2424,
     {},
     {},
     3},
    {"an empty slot of a later table is silent",
     sixteen(plays({0}).end(), SongTrack().table(1).note(3).note(4).end()),
     {{0, 1536, 100}, {99, 1636, 10}},
     1646,
     {{SONG_SILENT, kQ, 1, 4}},
     {},
     2},
    {"a table past the extended bank's last",
     sixteen(plays({0}).end(), SongTrack().table(2).note(0).end()),
     {{0, 1536, 100}, {96, 1636, 10}},
     1646,
     {{SONG_NO_TABLE, kQ, 2, -1}},
     {{SONG_UNPLAYED}},
     2},
    {"the standard mode plays table 0 of an extended bank",
     nine(SongTrack().table(1).note(0).end()),
     {{0, 1536, 100}, {96, 1636, 10}},
     1646,
     {},
     {{SONG_TABLE_IGNORED, kP, -1, -1}, {SONG_UNPLAYED}},
     2},
    {"the bank's own problems",
     nine(plays({0}).end()),
     {{0, 768, 200}},
     868,
     {{SONG_BANK_PROBLEM}},
     {}},
};

// Makes a failing parameter print as its title.
void PrintTo(const SongCase &c, std::ostream *os) { *os << c.title; }

class SongChecks : public testing::TestWithParam<SongCase> {};

// Every case treats the bank as found beside the song, so its report is used.
TEST_P(SongChecks, FindTheProblemsAndNotes) {
  const SongCase &c = GetParam();
  const BankReport bank = bank_of(c.slots, c.size, c.tables);
  // Fails early when the hand-made bank does not have the table count the case assumes.
  ASSERT_EQ(bank.tables, static_cast<int>(c.tables));
  const SongReport report =
      check_song(read(c.song), {SONG_BANK_BESIDE, "kit.PDX", &bank});
  EXPECT_EQ(found(report.problems), c.problems);
  EXPECT_EQ(found(report.notes), c.notes);
}

// gtest needs parameter names of letters, digits and underscores only.
std::string case_name(const testing::TestParamInfo<SongCase> &param) {
  std::string name = param.param.title;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, SongChecks, testing::ValuesIn(kCases),
                         case_name);

// The figures behind the findings: what is played, saved, and where.
TEST(SongCheck, GivesTheFiguresOfItsFindings) {
  // P plays slots 0 and 1 at code 4, then slot 0 again at code 2: three distinct (table, slot,
  // rate), so notes is 3.
  const std::string bytes = nine(plays({0, 1}).rate(2).note(0).end());
  const Song song = read(bytes);
  // Slot 2 repeats slot 0's offset and length. Slot 5 ends the 70818-byte file at 70778 + 40.
  const BankReport bank = bank_of(
      {{0, 768, 70000}, {1, 768 + 70000, 10}, {2, 768, 70000}, {5, 70778, 40}},
      70818);
  const SongReport report =
      check_song(song, {SONG_BANK_GIVEN, "kit.pdx", &bank});
  ASSERT_EQ(report.problems.size(), 1u);
  const SongFinding &cut = report.problems[0];
  // The offset is that of the first note playing slot 0, which is the first byte of P's track.
  EXPECT_EQ(cut.offset, song.channels[kP].track);
  EXPECT_EQ(cut.length, 70000u);
  // 70000 mod 65536 = 4464: the standard mode's cut.
  EXPECT_EQ(cut.plays, 4464u);
  ASSERT_EQ(report.notes.size(), 1u);
  // Slot 2 shares its sample with slot 0, which plays: only slot 5 saves.
  EXPECT_EQ(report.notes[0].slots, (std::vector<int>{2, 5}));
  EXPECT_EQ(report.notes[0].saves, 40u);

  // Only played slots are listed, so unplayed slots 2 and 5 are absent.
  ASSERT_EQ(report.slots.size(), 2u);
  EXPECT_EQ(report.slots[0].rates, (std::vector<int>{2, 4}));
  EXPECT_EQ(report.slots[0].plays, 4464u);
  EXPECT_EQ(report.slots[1].state, SLOT_FILLED);
  ASSERT_EQ(report.channels.size(), 1u);
  EXPECT_EQ(report.channels[0].notes, 3u);
}

// Where the bank comes from: a song that names none, or one that is not
// beside it; the slots are still listed, with nothing to check them with.
TEST(SongCheck, SaysWhatComesOfABankNotFound) {
  const Song song = read(nine(plays({0}).end()));
  // With no bank, nothing is a problem, but the played slot is still listed.
  SongReport none = check_song(song, {SONG_BANK_NONE, "", nullptr});
  EXPECT_EQ(found(none.problems), std::vector<Found>{});
  EXPECT_EQ(found(none.notes), std::vector<Found>{{SONG_NAMES_NO_BANK}});
  ASSERT_EQ(none.slots.size(), 1u);
  EXPECT_EQ(none.slots[0].state, SLOT_NO_BANK);

  SongReport missing =
      check_song(song, {SONG_BANK_NOT_BESIDE, "songs/kit.PDX", nullptr});
  EXPECT_EQ(found(missing.problems), std::vector<Found>{{SONG_BANK_MISSING}});
  // The text names the bank as the song has it and the file as looked for.
  EXPECT_EQ(missing.problems[0].text,
            "the song names 'kit', which is not beside it: there is no "
            "'songs/kit.PDX' in any letter case");

  // Without PCM notes, no bank is no news.
  const Song quiet = read(nine(SongTrack().end()));
  EXPECT_TRUE(check_song(quiet, {SONG_BANK_NONE, "", nullptr}).notes.empty());
}

TEST(SongCheck, SecondsFollowTheRateAndTheSampleKind) {
  // At code 4, 15625 bytes are 31250 samples, which last 2 s at 15625 Hz.
  EXPECT_DOUBLE_EQ(song_seconds(15625, 4, false), 2.0);  // 2 samples a byte
  EXPECT_DOUBLE_EQ(song_seconds(3906, 0, false), 2.0);
  EXPECT_DOUBLE_EQ(song_seconds(31250, 5, true), 1.0);  // 2 bytes a sample
  // The odd last byte makes no whole 16-bit sample, so the time stays 1.0.
  EXPECT_DOUBLE_EQ(song_seconds(31251, 5, true), 1.0);
  EXPECT_DOUBLE_EQ(song_seconds(15625, 6, true), 1.0);
  // Code 7 plays silence in the 8-voice mode. Code 5 is no rate of the standard mode, so both give
  // 0.
  EXPECT_DOUBLE_EQ(song_seconds(15625, 7, true), 0.0);
  EXPECT_DOUBLE_EQ(song_seconds(15625, 5, false), 0.0);
}

const char kNineText[] =
    "song:   'songs/s.mdx'\n"
    "title:  Test\n"
    "mode:   standard, 9 channels\n"
    "bank:   'songs/KIT.PDX', beside the song; the song names 'kit'\n"
    "\n"
    "channel P: 4 notes; slots 0, 1, 3; F2 7813 Hz ADPCM, F4 15625 Hz ADPCM\n"
    "\n"
    "slot 0: 70000 bytes (plays 4464), 1.143 s at F2 7813 Hz ADPCM, 0.571 s "
    "at F4 15625 Hz ADPCM; channel P\n"
    "slot 1: 10 bytes, 0.001 s at F4 15625 Hz ADPCM; channel P\n"
    "slot 3: empty; channel P\n"
    "\n"
    "problem: channel P at 0x002F: slot 0 has 70000 bytes, but the standard "
    "mode plays only 4464 of them (the length modulo 65536)\n"
    "problem: channel P at 0x0039: slot 3 is empty, so the note is silent\n"
    "note: slot 2 is filled, but no channel plays it; a bank without it would "
    "be 20 bytes smaller\n";

// The same report as JSON. Offsets are decimal (47 and 57 are 0x002F and 0x0039), and durations
// have six decimals. The empty slot 3 carries no length or plays.
const char kNineJson[] = R"json({
  "song": "songs/s.mdx",
  "title": "Test",
  "mode": "standard", "channel_count": 9,
  "bank": {"source": "beside", "file": "songs/KIT.PDX", "named": "kit"},
  "channels": [
    {"channel": "P", "notes": 4, "slots": [{"table": 0, "slot": 0}, {"table": 0, "slot": 1}, {"table": 0, "slot": 3}], "rates": [{"code": 2, "hz": 7813, "kind": "adpcm"}, {"code": 4, "hz": 15625, "kind": "adpcm"}]}
  ],
  "slots": [
    {"table": 0, "slot": 0, "state": "filled", "length": 70000, "plays": 4464, "durations": [{"code": 2, "duration": 1.142711}, {"code": 4, "duration": 0.571392}], "channels": ["P"]},
    {"table": 0, "slot": 1, "state": "filled", "length": 10, "plays": 10, "durations": [{"code": 4, "duration": 0.001280}], "channels": ["P"]},
    {"table": 0, "slot": 3, "state": "empty", "channels": ["P"]}
  ],
  "problems": [
    {"kind": "cut", "channel": "P", "offset": 47, "table": 0, "slot": 0, "length": 70000, "plays": 4464, "text": "channel P at 0x002F: slot 0 has 70000 bytes, but the standard mode plays only 4464 of them (the length modulo 65536)"},
    {"kind": "silent", "channel": "P", "offset": 57, "table": 0, "slot": 3, "text": "channel P at 0x0039: slot 3 is empty, so the note is silent"}
  ],
  "notes": [
    {"kind": "unplayed", "slots": [2], "saves": 20, "text": "slot 2 is filled, but no channel plays it; a bank without it would be 20 bytes smaller"}
  ]
}
)json";

// P's four notes are slot 0 at codes 4 and 2, and slots 1 and 3 at code 4. Slot 3 has no bank
// entry, so it is empty.
TEST(SongReports, GiveTheSongTheChannelsTheSlotsAndTheFindings) {
  const Song song =
      read(nine(plays({0}).rate(2).note(0).rate(4).note(1).note(3).end()));
  const BankReport bank =
      bank_of({{0, 768, 70000}, {1, 70768, 10}, {2, 70778, 20}}, 70798);
  const SongReport report =
      check_song(song, {SONG_BANK_BESIDE, "songs/KIT.PDX", &bank});
  EXPECT_EQ(format_song_text_report("songs/s.mdx", report), kNineText);
  EXPECT_EQ(format_song_json_report("songs/s.mdx", report), kNineJson);
}

TEST(SongReports, NameTheTablesOfThe8VoiceMode) {
  // P plays slot 1 as 16-bit PCM, then table 1, which a one-table bank lacks. Q plays slot 0 at
  // code 7, then at code 6.
  const Song song =
      read(sixteen(SongTrack().rate(5).note(1).table(1).note(0).note(2).end(),
                   SongTrack().rate(7).note(0).rate(6).note(0).end()));
  // Slot 1 holds 11 bytes: odd for 16-bit PCM, so a note and no problem.
  const BankReport bank = bank_of({{0, 768, 100}, {1, 868, 11}}, 879);
  const SongReport report =
      check_song(song, {SONG_BANK_GIVEN, "kit.pdx", &bank});
  // The F7 note counts among Q's notes but adds no duration to slot 0. Only one problem is
  // reported for P's two notes on table 1, at the first of them.
  EXPECT_EQ(
      format_song_text_report("s.mdx", report),
      "song:   's.mdx'\n"
      "title:  Test\n"
      "mode:   8-voice, 16 channels\n"
      "bank:   'kit.pdx', as given; the song names 'kit'\n"
      "\n"
      "channel P: 3 notes; slots 1 of table 0; 0, 2 of table 1; F5 15625 Hz "
      "16-bit PCM\n"
      "channel Q: 2 notes; slot 0 of table 0; F6 15625 Hz 8-bit PCM, F7 "
      "silent\n"
      "channel R: no notes\n"
      "channel S: no notes\n"
      "channel T: no notes\n"
      "channel U: no notes\n"
      "channel V: no notes\n"
      "channel W: no notes\n"
      "\n"
      "table 0 slot 0: 100 bytes, 0.006 s at F6 15625 Hz 8-bit PCM; channel "
      "Q\n"
      "table 0 slot 1: 11 bytes, 0.000 s at F5 15625 Hz 16-bit PCM; channel "
      "P\n"
      "table 1 slot 0: no such table in the bank; channel P\n"
      "table 1 slot 2: no such table in the bank; channel P\n"
      "\n"
      "problem: channel P at 0x0044: it plays table 1, which the bank does not "
      "have: it has only table 0\n"
      "note: channel P at 0x0040: table 0 slot 1 plays as 16-bit PCM but holds "
      "11 bytes, an odd count: its last byte is half a sample\n");
}

// The texts name the tables the bank has and the slots of later tables.
TEST(SongReports, NameTheTablesOfAnExtendedBank) {
  // P plays table 0, table 1 and then table 3, but the bank has tables 0 to 2.
  const Song song = read(sixteen(
      SongTrack().note(0).table(1).note(0).table(3).note(0).end(), plays({})));
  // Slot 200 is table 2 slot 8. Nothing plays it, so it is reported as '2:08'.
  const BankReport bank =
      bank_of({{0, 2304, 100}, {96, 2404, 10}, {200, 2414, 10}}, 2424, 3);
  const SongReport report =
      check_song(song, {SONG_BANK_GIVEN, "kit.pdx", &bank});
  const std::string text = format_song_text_report("s.mdx", report);
  EXPECT_NE(text.find("\nproblem: channel P at 0x0046: it plays table 3, which "
                      "the bank does not have: it has tables 0 to 2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nnote: slot 2:08 is filled, but no channel plays it; "
                      "a bank without it would be 10 bytes smaller\n"),
            std::string::npos)
      << text;
  EXPECT_NE(format_song_json_report("s.mdx", report)
                .find("{\"kind\": \"unplayed\", \"slots\": [\"2:08\"], "
                      "\"saves\": 10,"),
            std::string::npos);
}

}  // namespace
