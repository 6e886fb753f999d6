// The list reader over the text-mode translation, on arbitrary bytes: the
// file is read and parsed line by line exactly as the driver's loop does,
// short of the process exit at the end of the data.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/stream.h"
#include "list/list_reader.h"
#include "list_model.h"

namespace {

// Prints the failing check with the index of the read it happened on, then aborts so that the
// fuzzer records the input as a crash.
[[noreturn]] void fail(const char *what, std::size_t read_index) {
  std::fprintf(stderr, "list reader: %s (read %zu)\n", what, read_index);
  std::abort();
}

// One scratch file for the whole fuzzing process, rewritten per input.
const char *scratch_name() {
  // Runs once per process: mkstemp turns the XXXXXX into a name no other file has and creates the
  // file, and the descriptor is closed at once because each input reopens the file by name.
  static std::string name = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/adpack-list-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) std::abort();
    close(fd);
    // Static so that the captureless lambda given to atexit can reach it; the scratch file is
    // unlinked when the process exits.
    static std::string kept(buffer.data());
    std::atexit([] { unlink(kept.c_str()); });
    return kept;
  }();
  return name.c_str();
}

void write_scratch(const std::uint8_t *data, std::size_t size) {
  std::FILE *file = std::fopen(scratch_name(), "wb");
  // A short write or a failed close aborts, since every later check assumes the file holds exactly
  // these bytes.
  if (!file || std::fwrite(data, 1, size, file) != size ||
      std::fclose(file) != 0)
    std::abort();
}

bool forbidden_in_name(char byte) {
  return byte == ' ' || byte == '=' || byte == '*' || byte == '\r' ||
         byte == '\n';
}

// Whether every byte of part appears in whole in the same order.
bool is_subsequence(const char *part, const std::string &whole) {
  // Greedy scan from the last match: part "ab" in "xaxb" finds 'a' at 1, resumes at 2, finds 'b'
  // at 3, giving true; an empty part is always true.
  std::size_t at = 0;
  for (const char *p = part; *p; ++p) {
    at = whole.find(*p, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

void check_parse(char *line, const std::string &read, std::size_t index) {
  // The sentinel number and the 0x5a filling show whether a line the parser skips wrote anything
  // at all.
  constexpr std::int32_t kUntouched = -12345;
  std::int32_t number = kUntouched;
  char name[LIST_NAME_SIZE];
  std::memset(name, 0x5a, sizeof name);
  int result = parse_list_line(line, &number, name);
  auto expected = list_model::entry_of(read);
  if (result != 0 && result != 1) fail("result neither 0 nor 1", index);
  // The parser must take a line exactly when the model finds an entry in it.
  if (result != (expected ? 1 : 0)) fail("wrong line kind", index);
  if (result == 0) {
    if (number != kUntouched) fail("skipped line wrote the number", index);
    for (char byte : name)
      if (byte != 0x5a) fail("skipped line wrote the name", index);
    return;
  }
  // Bounded by the buffer, so an unterminated name is caught here rather than read past.
  std::size_t length = strnlen(name, sizeof name);
  if (length == sizeof name) fail("name not terminated", index);
  if (length > 253) fail("name longer than 253 bytes", index);
  for (std::size_t i = 0; i < length; ++i)
    if (forbidden_in_name(name[i])) fail("forbidden byte in name", index);
  if (!is_subsequence(name, read)) fail("name not taken from the line", index);
  if (number != expected->slot) fail("wrong slot number", index);
  if (expected->name != name) fail("wrong name", index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  write_scratch(data, size);
  // The model's expected reads come from its own text-mode translation of the same bytes.
  const auto expected = list_model::reads(list_model::translate(
      std::string_view(reinterpret_cast<const char *>(data), size)));

  Stream *list = stream_open(scratch_name(), "rt");
  if (!list) std::abort();
  std::size_t index = 0;
  while (!stream_eof(list)) {
    char line[LIST_LINE_SIZE];
    // On a regular file a failed read must mean end of file, and only once every expected read has
    // been returned.
    if (!stream_read_line(list, line, sizeof line)) {
      if (!stream_eof(list)) fail("read failed on a regular file", index);
      if (index != expected.size()) fail("data ended early", index);
      break;
    }
    if (index >= expected.size()) fail("a line past the end of data", index);
    const std::string &read = expected[index].bytes;
    // The read must return exactly the model's bytes, with its terminator right after them.
    if (std::memcmp(line, read.data(), read.size()) != 0 ||
        line[read.size()] != '\0')
      fail("read returned other bytes", index);
    // The end-of-file indicator must be set after the very read the model says sets it.
    if (stream_eof(list) != expected[index].sets_end_of_file)
      fail("end-of-file indicator wrong after the read", index);
    check_parse(line, read, index);
    ++index;
  }
  // Ending the loop with reads still expected means the reader stopped early.
  if (index < expected.size()) fail("lines left unread", index);
  stream_close(list);
  return 0;
}
