// Songs made byte by byte for the tests: a track writer for the commands
// the reader must know, and the header that puts tracks together.
#ifndef ADPACK_TESTS_SUPPORT_SONG_WRITER_H
#define ADPACK_TESTS_SUPPORT_SONG_WRITER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace adpack_test {

// One channel's track. Jumps count from the byte after their operand.
class SongTrack {
 public:
  // Note 0x80 + key, lasting ticks (1 to 256).
  SongTrack &note(int key, int ticks = 48);
  SongTrack &rest(int ticks);
  SongTrack &table(int value);  // `@`
  SongTrack &rate(int code);    // ED: F
  SongTrack &detune(int amount);
  SongTrack &eight_voice();  // E8
  // F6 count 00; returns where the repeated part starts.
  std::size_t repeat_start(int count);
  // F5 back to start.
  SongTrack &repeat_end(std::size_t start);
  // F4 forward to target (the caller patches it with patch_jump once known).
  std::size_t repeat_escape();
  void patch_jump(std::size_t command, std::size_t target);
  SongTrack &loop(std::size_t target);  // F1 back to target
  SongTrack &end();                     // F1 00
  SongTrack &raw(std::string_view bytes);
  std::size_t here() const { return bytes_.size(); }
  const std::string &bytes() const { return bytes_; }

 private:
  SongTrack &jump(unsigned char command, std::size_t target);
  std::string bytes_;
};

struct SongLayout {
  std::string bytes;
  std::size_t base = 0;
  // Each track's file offset.
  std::vector<std::size_t> tracks;
};

// A song of tracks.size() channels (9, or 16 with E8 first on channel A),
// the tracks back to back after the header, then a few voice bytes.
SongLayout write_song(std::string_view title, std::string_view bank_name,
                      const std::vector<std::string> &tracks);

}  // namespace adpack_test

#endif
