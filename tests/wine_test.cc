// What only adpack.exe under wine can show: the overwrite question answered
// on wine's console, and the exit status as a command prompt sees it; and
// pdxdump.exe, whose files and page must be the native build's, byte for
// byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launchers.h"
#include "support/bank_image.h"
#include "support/bytes.h"
#include "support/console_text.h"
#include "support/cp932.h"
#include "support/files.h"
#include "support/process.h"
#include "support/worked_example.h"

namespace adpack_test {
namespace {

using worked::kA;
using worked::kB;
using worked::kOldBank;

// What the terminal shows, less the cursor and colour sequences that wine's
// console adds around each piece of output.
std::string without_escape_sequences(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != '\x1b') {
      text.push_back(screen[i]);
      continue;
    }
    if (i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= 0x40 && screen[i] <= 0x7e)) {
        ++i;
      }
    } else {
      ++i;
    }
  }
  return text;
}

// The first character the program showed after its banner: the echo of the
// key. The banner is compared only by its last, plain ASCII word, since wine
// shows it in its own console code page.
std::string first_after_banner(const std::string& screen) {
  const std::string text = without_escape_sequences(screen);
  const std::string banner_end = "adpack project";
  std::size_t at = text.find(banner_end);
  if (at == std::string::npos) return "<no banner>";
  at += banner_end.size();
  while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
  return at < text.size() ? text.substr(at, 1) : "<nothing>";
}

struct Key {
  std::string name;
  std::string typed;  // as the terminal sends it
  bool accepts;
  bool printable;  // its echo is the key itself
};

void PrintTo(const Key& key, std::ostream* os) { *os << key.name; }

// Not here: Esc alone, which wine's console holds back as the possible start
// of an escape sequence, and Ctrl+C, which wine's console turns into an
// interrupt of its own whatever the program's console mode is.
std::vector<Key> Keys() {
  return {
      {"y", "y", true, true},
      {"Y", "Y", true, true},
      {"n", "n", false, true},
      {"Enter", "\r", false, false},
      {"ArrowUp", "\x1b[A", false, false},
      {"F1", "\x1bOP", false, false},
  };
}

// wine runs the program in a console of its own making, which it sets up
// only when standard input and output are the terminal, as in a shell.
// Standard error still goes to a file, so the prompt's bytes can be checked.
class WineConsoleTest : public ::testing::TestWithParam<Key> {
 protected:
  TempDir dir_;
  Pty pty_;
};

TEST_P(WineConsoleTest, AnswersTheQuestion) {
  const Key& key = GetParam();
  write_file(dir_ / "a.pcm", kA);
  write_file(dir_ / "b.pcm", kB);
  write_file(dir_ / "bos.pdl", worked::kList);
  write_file(dir_ / "bos.pdx", kOldBank);

  Child child({.argv = wine_launcher().command({"bos"}),
               .cwd = dir_.path().string(),
               .controlling_terminal = pty_.slave(),
               .terminal_as_console = true,
               .timeout = std::chrono::milliseconds(20000)});
  const std::string prompt = console_bytes(text::overwrite_prompt("bos.pdx"));
  ASSERT_TRUE(child.wait_for_err(prompt))
      << "no prompt; stderr so far: \"" << readable_console(child.err_so_far())
      << "\"";
  // The banner, shown before the prompt, must not count as the echo.
  std::string screen = pty_.read_screen(200);
  ASSERT_TRUE(child.running()) << "the question did not wait for a key";
  pty_.type(key.typed);

  RunResult result = child.finish();
  ASSERT_FALSE(result.timed_out);
  ASSERT_TRUE(result.exited) << result.describe();
  screen += pty_.read_screen(100);

  EXPECT_EQ(result.exit_status, key.accepts ? 0 : 255) << result.describe();
  std::string err = prompt + console_bytes(text::kAfterAnswer);
  if (key.accepts) err += console_bytes(text::kFinished);
  EXPECT_PRED_FORMAT2(SameConsole, err, result.err);
  EXPECT_PRED_FORMAT2(SameBytes, key.accepts ? worked::bank() : kOldBank,
                      read_file(dir_ / "bos.pdx").value_or("<none>"));
  EXPECT_PRED_FORMAT2(SameBytes, worked::kList,
                      read_file(dir_ / "bos.pdl").value_or("<none>"));
  if (key.printable) {
    EXPECT_EQ(first_after_banner(screen), key.typed)
        << "the key is echoed on the console; screen: \""
        << readable_console(screen) << "\"";
  }
}

std::string KeyName(const ::testing::TestParamInfo<Key>& param) {
  return "wine_" + param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Program, WineConsoleTest, ::testing::ValuesIn(Keys()),
                         KeyName);

// The shell's view of the status keeps only 8 bits; the command prompt's
// %ERRORLEVEL% has all 32 of them.
std::string windows_path(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

class WineExitStatusTest : public TempDirTest {
 protected:
  RunResult run_in_command_prompt(const std::string& args) {
    Launcher wine = wine_launcher();
    std::vector<std::string> argv = wine.prefix;
    argv.insert(argv.end(), {"cmd", "/c",
                             windows_path(wine.binary) + args +
                                 " & echo status=%ERRORLEVEL%"});
    return run({.argv = argv,
                .cwd = dir_.path().string(),
                .timeout = std::chrono::milliseconds(20000)});
  }
};

TEST_F(WineExitStatusTest, CommandPromptSeesMinusOne) {
  RunResult result = run_in_command_prompt("");
  ASSERT_TRUE(result.exited) << result.describe();
  EXPECT_PRED_FORMAT2(
      SameConsole,
      console_bytes(std::string(text::kBanner) + std::string(text::kUsage)) +
          "status=-1\r\n",
      result.out);
}

TEST_F(WineExitStatusTest, CommandPromptSeesZeroAfterACompleteRun) {
  write_file(dir_ / "a.pcm", kA);
  write_file(dir_ / "b.pcm", kB);
  write_file(dir_ / "bos.pdl", worked::kList);
  RunResult result = run_in_command_prompt(" bos");
  ASSERT_TRUE(result.exited) << result.describe();
  const std::string out = result.out;
  EXPECT_EQ(out.substr(out.size() < 10 ? 0 : out.size() - 10), "status=0\r\n")
      << result.describe();
  EXPECT_PRED_FORMAT2(SameBytes, worked::bank(),
                      read_file(dir_ / "bos.pdx").value_or("<none>"));
}

// pdxdump.exe under wine against the native pdxdump, each in a directory of
// its own holding the same bank: both streams, the status and every file
// written the same, byte for byte.
class WinePdxdumpTest : public ::testing::Test {
 protected:
  struct Side {
    RunResult result;
    std::map<std::string, std::string> files;
  };

  Side run_in(const Launcher& launcher, const std::vector<std::string>& args) {
    TempDir& dir = launcher.name == "native" ? native_ : wine_;
    write_file(dir / "bos.pdx", worked::bank());
    Side side;
    side.result = run({.argv = launcher.command(args),
                       .cwd = dir.path().string(),
                       .timeout = std::chrono::milliseconds(20000)});
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!entry.is_regular_file()) continue;
      side.files[std::filesystem::relative(entry.path(), dir.path())
                     .generic_string()] =
          read_file(entry.path()).value_or("<unreadable>");
    }
    return side;
  }

  void expect_same(const std::vector<std::string>& args) {
    Side native = run_in({"native", {}, PDXDUMP_BINARY}, args);
    Launcher wine = wine_launcher();
    wine.binary = PDXDUMP_WINDOWS_BINARY;
    Side windows = run_in(wine, args);
    ASSERT_TRUE(windows.result.exited) << windows.result.describe();
    EXPECT_EQ(windows.result.exit_status, native.result.exit_status);
    EXPECT_PRED_FORMAT2(SameBytes, native.result.out, windows.result.out);
    EXPECT_PRED_FORMAT2(SameBytes, native.result.err, windows.result.err);
    EXPECT_EQ(windows.files.size(), native.files.size());
    for (const auto& [name, bytes] : native.files) {
      auto found = windows.files.find(name);
      ASSERT_NE(found, windows.files.end()) << name;
      EXPECT_PRED_FORMAT2(SameBytes, bytes, found->second) << name;
    }
  }

  TempDir native_, wine_;
};

TEST_F(WinePdxdumpTest, ExtractsTheSameFiles) {
  expect_same({"--extract", "out", "--wav", "bos.pdx"});
}

TEST_F(WinePdxdumpTest, DrawsTheSamePage) {
  expect_same({"--html", "-", "bos.pdx"});
}

// Names that name nothing, so that only their showing is compared: UTF-8,
// code page 932 (converted by the system's own code page functions on
// Windows) and bytes that are neither.
TEST_F(WinePdxdumpTest, ShowsNamesTheSameWay) {
  const std::string list =
      "0 = \xe5\xa4\xaa\xe9\xbc\x93.pcm\n1 = \x91\xbe\x8c\xdb.pcm\n"
      "2 = \xff\xfe.pcm\n";
  write_file(native_ / "names.pdl", list);
  write_file(wine_ / "names.pdl", list);
  expect_same({"--list", "names.pdl"});
  expect_same({"--list", "--json", "names.pdl"});
}

// A Windows console shows text in its own code page (932 after chcp 932, as
// the README has users set it): names reach it as characters, where UTF-8
// bytes would be read as that code page.
TEST(WinePdxdumpConsole, ShowsNamesWhateverTheCodePage) {
  TempDir dir;
  Pty pty;
  write_file(dir / "names.pdl", "0 = \xe5\xa4\xaa\xe9\xbc\x93.pcm\n");
  std::string program = std::string("Z:") + PDXDUMP_WINDOWS_BINARY;
  std::replace(program.begin(), program.end(), '/', '\\');
  Launcher wine = wine_launcher();
  wine.binary = "cmd";
  Child child({.argv = wine.command(
                   {"/c", "chcp 932 > NUL & " + program + " --list names.pdl"}),
               .cwd = dir.path().string(),
               .controlling_terminal = pty.slave(),
               .terminal_as_console = true,
               .locale = "C.UTF-8",
               .timeout = std::chrono::milliseconds(30000)});
  std::string screen;
  while (child.running()) screen += pty.read_screen(200);
  RunResult result = child.finish();
  screen += pty.read_screen(200);
  ASSERT_FALSE(result.timed_out);
  EXPECT_NE(without_escape_sequences(screen).find(
                "slot 0 '\xe5\xa4\xaa\xe9\xbc\x93.pcm'"),
            std::string::npos)
      << readable_console(screen);
}

// Ctrl-C as wine delivers it: a SIGINT to the process that runs the program
// calls its console control handlers, as Ctrl-C does on Windows (a
// TerminateProcess, or wine's SIGTERM, runs none). A page, or an extraction
// and its page, caught part-way leaves nothing, and the run again succeeds.
TEST(WinePdxdumpInterrupt, LeavesNothingAndTheRunAgainSucceeds) {
  BankImage image;
  for (int slot = 0; slot < 4; ++slot) {
    image.set_slot(slot, image.append(sample_bytes(
                             2 << 20, static_cast<std::uint32_t>(slot) + 1)));
  }
  struct {
    std::vector<std::string> args;
    std::string caught_at;  // SIGINT goes as soon as this appears
    std::string last;       // what the run puts in place last
  } cases[] = {
      {{"--html", "page.html", "slow.pdx"}, "page.html.part0", "page.html"},
      {{"-x", "out", "--wav", "--html", "page.html", "slow.pdx"},
       "out/s01.pcm.part0",
       "page.html"},
  };
  Launcher wine = wine_launcher();
  wine.binary = PDXDUMP_WINDOWS_BINARY;
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "slow.pdx", image.bytes());
    const TreeSnapshot before = snapshot(dir.path());
    const std::string cwd = dir.path().string();
    bool caught = false;
    RunResult result;
    // A machine busy elsewhere may let the run end before the signal.
    for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
      Child child({.argv = wine.command(c.args),
                   .cwd = cwd,
                   .timeout = std::chrono::milliseconds(60000)});
      while (!entry_exists(dir / c.caught_at) && child.running()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ASSERT_EQ(kill(child.pid(), SIGINT), 0);
      result = child.finish();
      caught = !entry_exists(dir / c.last) && result.out.empty();
      if (!caught) {
        std::filesystem::remove_all(dir / "out");
        std::filesystem::remove(dir / "page.html");
      }
    }
    ASSERT_TRUE(caught) << "the run always ended before " << c.caught_at;
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "");
    EXPECT_PRED_FORMAT2(SameTree, before, snapshot(dir.path()));

    RunResult again = run({.argv = wine.command(c.args),
                           .cwd = cwd,
                           .timeout = std::chrono::milliseconds(60000)});
    EXPECT_EQ(again.exit_status, 0) << again.describe();
    EXPECT_TRUE(entry_exists(dir / c.last));
  }
}

#ifdef ADPCM_WINDOWS_BINARY
// A 16-bit mono WAV at the chip's rate: a decaying chord with a seeded
// noise burst, so that every code the encoder can choose gets a say.
std::string chord_wav(std::uint32_t count = 6000) {
  const std::uint32_t rate = 15625;
  std::string data;
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / rate;
    double level = 9000.0 * std::exp(-3.0 * t);
    double value = level * (std::sin(2 * std::numbers::pi * 220 * t) +
                            0.5 * std::sin(2 * std::numbers::pi * 277 * t) +
                            0.3 * std::sin(2 * std::numbers::pi * 330 * t));
    if (i % 6000 > 3000 && i % 6000 < 3400) {
      seed = seed * 1103515245u + 12345u;
      value += static_cast<double>((seed >> 16) % 16001) - 8000.0;
    }
    auto sample = static_cast<std::int16_t>(
        std::lround(std::clamp(value, -32768.0, 32767.0)));
    data.push_back(static_cast<char>(sample & 0xff));
    data.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  auto le16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  return "RIFF" + le32(36 + size) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
         le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" +
         le32(size) + data;
}

// adpcm.exe is built only where the Windows sound libraries could be made:
// elsewhere its tests are skipped, but CI must have it.
void require_adpcm_exe() {
  if (std::filesystem::exists(ADPCM_WINDOWS_BINARY)) return;
  const char* ci = std::getenv("CI");
  if (ci && *ci && std::string(ci) != "false") {
    FAIL() << ADPCM_WINDOWS_BINARY << " was not built";
  }
  GTEST_SKIP() << "adpcm.exe was not built (no Windows sound libraries)";
}

// adpcm with args, natively in native_dir and as adpcm.exe under wine in
// wine_dir: the native run first, then the Windows one.
std::pair<RunResult, RunResult> encode_both(
    const TempDir& native_dir, const TempDir& wine_dir,
    const std::vector<std::string>& args,
    std::optional<std::string> locale = {}) {
  Launcher windows = wine_launcher();
  windows.binary = ADPCM_WINDOWS_BINARY;
  const auto in = [&](const Launcher& launcher, const TempDir& dir) {
    return run({.argv = launcher.command(args),
                .cwd = dir.path().string(),
                .locale = locale,
                .timeout = std::chrono::milliseconds(60000)});
  };
  RunResult native = in(Launcher{"native", {}, ADPCM_BINARY}, native_dir);
  return {std::move(native), in(windows, wine_dir)};
}

// adpcm.exe encodes a WAV already at the target rate to the very bytes the
// native adpcm writes: the same reading, levelling and search, under wine.
TEST(WineAdpcmTest, EncodesTheSameSample) {
  require_adpcm_exe();
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  TempDir native_dir, wine_dir;
  write_file(native_dir / "chord.wav", chord_wav());
  write_file(wine_dir / "chord.wav", chord_wav());
  const auto [native, windows] =
      encode_both(native_dir, wine_dir, {"encode", "chord.wav"});
  ASSERT_TRUE(windows.exited) << windows.describe();
  EXPECT_EQ(native.exit_status, 0) << native.err;
  EXPECT_EQ(windows.exit_status, 0) << windows.err;
  auto native_pcm = read_file(native_dir / "chord.pcm");
  auto windows_pcm = read_file(wine_dir / "chord.pcm");
  ASSERT_TRUE(native_pcm.has_value());
  ASSERT_TRUE(windows_pcm.has_value()) << windows.err;
  EXPECT_GT(native_pcm->size(), 2900u);
  EXPECT_PRED_FORMAT2(SameBytes, *native_pcm, *windows_pcm);
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    auto candidate =
        std::filesystem::path(rest.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// adpcm.exe carries its own libsndfile and codecs, built from Debian's
// sources; the native adpcm reads through the system's. A small file of
// each compressed format must decode to the same samples on both, which
// the same report (format, length, sample count, gain, SNR) and the same
// ADPCM bytes show. MP3 has no 15625 Hz, so sox resamples that one; both
// builds decode MP3 with mpg123 and drop the same encoder delay and
// padding, so even its sample count agrees.
TEST(WineAdpcmTest, ReadsTheCompressedFormatsAsLinuxDoes) {
  require_adpcm_exe();
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  struct Format {
    std::string file;
    std::vector<std::string> maker;  // run in the folder of chord.wav
  };
  const std::vector<Format> formats = {
      {"chord.flac", {"sox", "chord.wav", "chord.flac"}},
      {"chord.ogg", {"sox", "chord.wav", "-C", "3", "chord.ogg"}},
      {"chord.mp3", {"sox", "chord.wav", "-r", "16000", "chord.mp3"}},
      // sox writes no Opus.
      {"chord.opus", {"opusenc", "--quiet", "chord.wav", "chord.opus"}},
  };
  for (const char* maker : {"sox", "opusenc"}) {
    if (!on_path(maker)) {
      const char* ci = std::getenv("CI");
      if (ci && *ci && std::string(ci) != "false") {
        FAIL() << maker << " is not installed";
      }
      GTEST_SKIP() << maker << " is not installed";
    }
  }
  for (const Format& format : formats) {
    SCOPED_TRACE(format.file);
    TempDir native_dir, wine_dir;
    write_file(native_dir / "chord.wav", chord_wav());
    RunResult made = run({.argv = format.maker,
                          .cwd = native_dir.path().string(),
                          .timeout = std::chrono::milliseconds(60000)});
    ASSERT_EQ(made.exit_status, 0) << made.describe();
    auto source = read_file(native_dir / format.file);
    ASSERT_TRUE(source.has_value());
    write_file(wine_dir / format.file, *source);

    const auto [native, windows] = encode_both(
        native_dir, wine_dir, {"encode", "-o", "out.pcm", format.file}, "C");
    ASSERT_TRUE(windows.exited) << windows.describe();
    EXPECT_EQ(native.exit_status, 0) << native.err;
    EXPECT_EQ(windows.exit_status, 0) << windows.err;
    EXPECT_EQ(windows.out, native.out);
    EXPECT_EQ(windows.err, native.err);
    auto native_pcm = read_file(native_dir / "out.pcm");
    auto windows_pcm = read_file(wine_dir / "out.pcm");
    ASSERT_TRUE(native_pcm.has_value()) << native.err;
    ASSERT_TRUE(windows_pcm.has_value()) << windows.err;
    EXPECT_GT(native_pcm->size(), 2900u);
    EXPECT_PRED_FORMAT2(SameBytes, *native_pcm, *windows_pcm);
  }
}

// Ctrl-C on Windows runs the handler on a thread of its own while the
// encoder still holds its temporary file open: the file must go all the
// same, leaving nothing that a rerun would have to step around.
TEST(WineAdpcmTest, InterruptLeavesNothing) {
  require_adpcm_exe();
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  TempDir dir;
  // Long enough that the best search is still running when interrupted.
  write_file(dir / "long.wav", chord_wav(15625 * 60));
  Launcher launcher = wine_launcher();
  launcher.binary = ADPCM_WINDOWS_BINARY;
  Child child(
      {.argv = launcher.command({"encode", "--quality", "best", "long.wav"}),
       .cwd = dir.path().string(),
       .timeout = std::chrono::milliseconds(120000)});
  auto temporary_exists = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string().starts_with("long.pcm.part"))
        return true;
    return false;
  };
  for (int i = 0; i < 1200 && child.running() && !temporary_exists(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(temporary_exists()) << child.err_so_far();
  ASSERT_EQ(kill(child.pid(), SIGINT), 0);
  RunResult result = child.finish();
  ASSERT_FALSE(result.timed_out) << result.describe();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"long.wav"}) << result.describe();
}
#endif

}  // namespace
}  // namespace adpack_test
