// A song (.mdx): its header, and for each PCM channel the notes its track
// can play. Pure: the input is the file's bytes, nothing is read or shown
// here. Every track is walked once, straight through to its end or its
// loop, so the work is bounded by the file's bytes however the track jumps.
#ifndef ADPACK_SONG_SONG_H
#define ADPACK_SONG_SONG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first channel that plays samples (P); 9 and above only in 16-channel
// songs (Q-W).
inline constexpr int kSongFirstPcmChannel = 8;
inline constexpr int kSongSlots = 96;
// The rate a channel starts with (F4).
inline constexpr int kSongStartRate = 4;

// One distinct thing a PCM channel plays, by (table, slot, rate).
struct SongNote {
  // The channel's last `@` in 8-voice mode (0 before any); 0 otherwise.
  int table = 0;
  // The slot after the detune, 0 to 95.
  int slot = 0;
  // The rate code of `ED` (F), as given.
  int rate = kSongStartRate;
  // The file offset of the first note byte that plays it.
  std::size_t offset = 0;
};

enum class SongProblemKind {
  kPastEnd,           // a track runs past the end of the file
  kUnknownExtension,  // an E7 sub-command of unknown length (04 to 06)
  kOffsetOutside,     // a track offset or a jump leaves the file
  kSlotOutside,       // a detune takes the note outside slots 0 to 95
};

// A damaged track: the walk of that channel stopped or skipped a note at
// offset, which always lies inside the file.
struct SongProblem {
  int channel = 0;
  std::size_t offset = 0;
  SongProblemKind kind = SongProblemKind::kPastEnd;
  std::string text;
};

struct SongChannel {
  // The track's file offset (base plus the header's offset); it may lie
  // outside the file, which is then a problem of the channel.
  std::size_t track = 0;
  // PCM channels only, in the order first met.
  std::vector<SongNote> notes;
  // An `@` was met; standard mode plays no table on P, which a report may
  // want to say.
  bool saw_table = false;
};

struct Song {
  // Raw bytes, as the file has them (Shift_JIS, unchecked).
  std::string title;
  // Empty when the song plays no bank.
  std::string bank_name;
  // The offset every header offset counts from.
  std::size_t base = 0;
  // 9, or 16 in 8-voice mode.
  int channel_count = 0;
  bool eight_voice = false;
  // Compressed (LZX): nothing past the bank name is read.
  bool compressed = false;
  std::vector<SongChannel> channels;
  std::vector<SongProblem> problems;
  // Track commands read over all channels, at most one per track byte.
  std::size_t steps = 0;
};

// Reads a song. False, with err saying what and at which offset, when the
// header cannot be read; damaged tracks are problems of a readable song.
bool read_song(std::string_view bytes, Song *song, std::string *err);

// An offset as the reader's problems give it: 0x and at least four hex
// digits.
std::string song_offset_text(std::size_t offset);

// The bank file players look for beside the song, ignoring letter case:
// the name with ".PDX" appended unless it already ends so in any case.
// Empty for a song that plays no bank.
std::string song_bank_file_name(std::string_view bank_name);

enum class SongRateKind { kAdpcm, kPcm16, kPcm8, kSilent, kUnknown };

// What a rate code plays: ADPCM for F0-F4; in 8-voice mode F5 is 16-bit
// and F6 8-bit PCM, F7 nothing. Any other code is unknown.
SongRateKind song_rate_kind(int rate, bool eight_voice);
// The sampling rate in Hz, 0 when the code plays nothing known.
int song_rate_hz(int rate, bool eight_voice);

#endif
