// The song reader on arbitrary bytes: whatever the input, it ends, and all
// it reports lies inside the input and agrees with the bytes there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "song/song.h"

namespace {

// Aborts with the failing check so that the fuzzer records the input as a crash.
[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "song reader: %s\n", what);
  std::abort();
}

void check_header(std::string_view bytes, const Song &song) {
  // Base is an offset into the input, so it may be at most its size.
  if (song.base > bytes.size()) fail("base past the end");
  if (bytes.substr(0, song.title.size()) != song.title)
    fail("title not the file's first bytes");
  if (song.title.find_first_of(std::string_view("\r\n\x1a", 3)) !=
      std::string::npos)
    fail("title holds its end");
  // The size test comes first so that base - 2 - size cannot wrap; with bank name "AB" and base
  // 10, bytes 6 to 9 must be 1A, 'A', 'B', 00.
  if (song.base < song.bank_name.size() + 2 ||
      bytes.substr(song.base - 2 - song.bank_name.size(),
                   song.bank_name.size() + 2) !=
          "\x1a" + song.bank_name + std::string(1, '\0'))
    fail("bank name not between 1A and 00 before base");
  // No 1A may come before the one that opens the bank name.
  if (bytes.substr(0, song.base - 2 - song.bank_name.size()).find('\x1a') !=
      std::string_view::npos)
    fail("header text past its first 1A");
  const std::string file = song_bank_file_name(song.bank_name);
  // The derived file name must be empty exactly when the bank name is.
  if (file.empty() != song.bank_name.empty())
    fail("bank file name empty for a named bank or the reverse");
  if (!file.empty() && file.rfind(song.bank_name, 0) != 0)
    fail("bank file name does not begin with the bank name");
}

void check_channels(std::string_view bytes, const Song &song) {
  // A compressed song is not read past its header: no channels and no problems.
  if (song.compressed) {
    if (!song.channels.empty() || !song.problems.empty())
      fail("a compressed song read on");
    return;
  }
  // Sixteen channels in eight-voice mode, otherwise nine.
  if (song.channel_count != (song.eight_voice ? 16 : 9))
    fail("channel count not 9 or 16 by the mode");
  if (song.channels.size() != static_cast<std::size_t>(song.channel_count))
    fail("channels not the count");
  if (song.steps > song.channels.size() * bytes.size())
    fail("more steps than track bytes");
  for (const SongProblem &problem : song.problems) {
    if (problem.channel < 0 || problem.channel >= song.channel_count)
      fail("problem of no channel");
    if (problem.offset >= bytes.size()) fail("problem outside the input");
    if (problem.text.empty()) fail("problem without text");
  }
  for (int channel = 0; channel < song.channel_count; ++channel) {
    const SongChannel &out = song.channels[static_cast<std::size_t>(channel)];
    // Channels below kSongFirstPcmChannel must carry no notes.
    if (channel < kSongFirstPcmChannel && !out.notes.empty())
      fail("notes on an FM channel");
    // Per channel, each table, slot and rate triple may be listed once.
    std::set<std::tuple<int, int, int>> seen;
    for (const SongNote &note : out.notes) {
      if (note.offset >= bytes.size() || note.offset < out.track)
        fail("note outside its track");
      const auto command = static_cast<unsigned char>(bytes[note.offset]);
      // A note's command byte lies from 0x80 to 0xDF, and its duration byte must follow it inside
      // the input.
      if (command < 0x80 || command >= 0xE0) fail("note on no note byte");
      if (note.offset + 1 >= bytes.size()) fail("note without its duration");
      if (note.slot < 0 || note.slot >= kSongSlots) fail("slot off the table");
      if (note.table < 0 || note.table > 255 || note.rate < 0 ||
          note.rate > 255)
        fail("table or rate not a byte");
      if (!song.eight_voice && note.table != 0) fail("table in standard mode");
      if (!seen.insert({note.table, note.slot, note.rate}).second)
        fail("note listed twice");
      // The two rate helpers must agree: a positive rate in hertz exactly when the kind is neither
      // silent nor unknown.
      const bool plays = song_rate_hz(note.rate, song.eight_voice) > 0;
      const SongRateKind kind = song_rate_kind(note.rate, song.eight_voice);
      if (plays !=
          (kind != SongRateKind::kSilent && kind != SongRateKind::kUnknown))
        fail("rate plays by one helper and not the other");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  Song song;
  // Preset so that a refusal which leaves the message untouched or clears it is caught.
  std::string err = "untouched";
  if (!read_song(bytes, &song, &err)) {
    if (err.empty() || err == "untouched") fail("refused without a reason");
    return 0;
  }
  check_header(bytes, song);
  check_channels(bytes, song);
  return 0;
}
