/*
 * Builds song files byte by byte for tests. SongTrack appends command bytes to one string.
 * write_song puts a header before the tracks: the title, the bank name, then 16-bit big-endian
 * offsets, with the tracks laid back to back after it. Jumps are written with a zero operand and
 * then patched from the command's own position; for repeat_escape the caller does the patching
 * later.
 */
#include "support/song_writer.h"

#include <gtest/gtest.h>

namespace adpack_test {

namespace {

// Big-endian, high byte first: 0x1234 gives the bytes 0x12 then 0x34.
void append16(std::string &out, unsigned value) {
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

char byte(int value) { return static_cast<char>(value & 0xFF); }

}  // namespace

SongTrack &SongTrack::note(int key, int ticks) {
  // Ticks are stored minus one, so 1 tick is 0x00 and 256 ticks is 0xFF.
  bytes_ += {byte(0x80 + key), byte(ticks - 1)};
  return *this;
}

SongTrack &SongTrack::rest(int ticks) {
  bytes_.push_back(byte(ticks - 1));
  return *this;
}

SongTrack &SongTrack::table(int value) {
  bytes_ += {'\xFD', byte(value)};
  return *this;
}

SongTrack &SongTrack::rate(int code) {
  bytes_ += {'\xED', byte(code)};
  return *this;
}

SongTrack &SongTrack::detune(int amount) {
  bytes_.push_back('\xF3');
  append16(bytes_, static_cast<unsigned>(amount) & 0xFFFF);
  return *this;
}

SongTrack &SongTrack::eight_voice() {
  bytes_.push_back('\xE8');
  return *this;
}

std::size_t SongTrack::repeat_start(int count) {
  // The returned position is just past F6 count 00, so a repeat_end given it jumps back to the
  // first repeated command.
  bytes_ += {'\xF6', byte(count), '\0'};
  return here();
}

SongTrack &SongTrack::repeat_end(std::size_t start) {
  return jump(0xF5, start);
}

std::size_t SongTrack::repeat_escape() {
  const std::size_t command = here();
  bytes_ += {'\xF4', '\0', '\0'};
  return command;
}

void SongTrack::patch_jump(std::size_t command, std::size_t target) {
  // Offsets count from the byte after the two-byte operand. A command at 10 aiming at 4 gives 4 -
  // 13 = -13, stored as 0xFFF3.
  const long long offset =
      static_cast<long long>(target) - static_cast<long long>(command + 3);
  // On overflow the test is marked failed and the operand stays zero.
  if (offset < -0x8000 || offset > 0x7FFF) {
    ADD_FAILURE() << "a jump of " << offset << " does not fit 16 bits";
    return;
  }
  const auto word = static_cast<unsigned>(offset) & 0xFFFF;
  bytes_[command + 1] = byte(static_cast<int>(word >> 8));
  bytes_[command + 2] = byte(static_cast<int>(word));
}

SongTrack &SongTrack::loop(std::size_t target) { return jump(0xF1, target); }

SongTrack &SongTrack::end() {
  bytes_ += {'\xF1', '\0'};
  return *this;
}

SongTrack &SongTrack::raw(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

SongTrack &SongTrack::jump(unsigned char command, std::size_t target) {
  const std::size_t at = here();
  bytes_ += {static_cast<char>(command), '\0', '\0'};
  patch_jump(at, target);
  return *this;
}

SongLayout write_song(std::string_view title, std::string_view bank_name,
                      const std::vector<std::string> &tracks) {
  SongLayout song;
  song.bytes += title;
  song.bytes += "\r\n\x1a";
  song.bytes += bank_name;
  song.bytes.push_back('\0');
  song.base = song.bytes.size();
  // The first word skips the 2 + 2n byte offset table and every track to reach the voice data. For
  // 9 tracks of 10 bytes that is 20 + 90 = 110.
  std::size_t at = 2 + 2 * tracks.size();
  for (const std::string &track : tracks) at += track.size();
  append16(song.bytes, static_cast<unsigned>(at));  // the voice data
  at = 2 + 2 * tracks.size();
  for (const std::string &track : tracks) {
    if (at > 0xFFFF) ADD_FAILURE() << "tracks beyond 64 KiB";
    append16(song.bytes, static_cast<unsigned>(at));
    // Header offsets are relative to base; adding base turns them into file offsets.
    song.tracks.push_back(song.base + at);
    at += track.size();
  }
  for (const std::string &track : tracks) song.bytes += track;
  song.bytes += std::string(27, '\0');  // one voice, never read
  return song;
}

}  // namespace adpack_test
