#include "adpcm_tool/run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "adpcm_tool/convert.h"
#include "adpcm_tool/kit_list.h"
#include "adpcm_tool/options.h"
#include "adpcm_tool/report.h"
#include "platform/platform.h"
#include "support/console.h"
#include "support/found_name.h"
#include "support/names.h"
#include "support/output_file.h"

namespace {

// A failure is remembered and said once the run is over.
void print(PlatformStdHandle which, const std::string &text) {
  console_write(which, text);
}

void complain(const std::string &text) {
  print(PLATFORM_STDERR, "adpcm: " + text + "\n");
}

// A bar on a terminal, shown only once a file has taken a second.
struct Progress {
  bool terminal = platform_is_char_device(platform_std_handle(PLATFORM_STDERR));
  std::chrono::steady_clock::time_point start =
      std::chrono::steady_clock::now();
  bool shown = false;
  int last_percent = -1;
  std::string name;

  void update(double done) {
    if (!terminal) return;
    if (!shown &&
        std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
      return;
    int percent = static_cast<int>(done * 100);
    if (percent == last_percent) return;
    last_percent = percent;
    shown = true;
    std::string bar(static_cast<std::size_t>(percent / 5), '#');
    bar.resize(20, '.');
    char text[32];
    std::snprintf(text, sizeof text, "] %3d%%", percent);
    print(PLATFORM_STDERR, "\r" + name + " [" + bar + text);
  }
  void clear() {
    if (shown) print(PLATFORM_STDERR, "\r\033[K");
  }
};

// Why input cannot be encoded or decoded, or nothing: it must be a file
// that can be read again (encoding reads it twice).
std::string input_refusal(const std::string &input) {
  PlatformNamedKind kind = platform_look_up(input.c_str());
  if (kind == PLATFORM_NAMES_NOTHING) return "names no file";
  if (kind == PLATFORM_NAMES_DIRECTORY) return "is a directory";
  if (kind == PLATFORM_NAMES_SPECIAL) return "is not a regular file";
  return "";
}

// Whether output may be made from input: input_refusal's, and the output
// never the input, nor a file this run made from another input, nor any
// other file without --force.
bool output_allowed(const std::string &input, const std::string &output,
                    const AdpcmOptions &options,
                    const std::vector<std::string> &made, Error *why) {
  std::string refusal = input_refusal(input);
  if (refusal.empty() && platform_same_file(input.c_str(), output.c_str()))
    refusal = "the output " + quoted_name(output) + " would replace the input";
  for (const std::string &earlier : made)
    if (refusal.empty() &&
        (earlier == output ||
         platform_same_file(earlier.c_str(), output.c_str())))
      refusal = "its output " + quoted_name(output) +
                " was made from another input of this run";
  if (!refusal.empty()) {
    *why = plain_error(refusal);
    return false;
  }
  if (options.force || !output_exists(output)) return true;
  // A sound that encodes to this very sample may be what it was made from:
  // no hint to replace it.
  bool maybe_source =
      options.command == ADPCM_DECODE &&
      platform_same_file(with_extension(output, ".pcm").c_str(), input.c_str());
  *why = {ErrorKind::kExists,
          quoted_name(output) +
              (maybe_source ? " exists and may be the sound it was made from"
                            : " exists (--force replaces it)"),
          ""};
  return false;
}

// Says why input failed, also to a script reading the JSON.
bool input_failed(const std::string &input, const Error &error,
                  const AdpcmOptions &options) {
  complain(shown_name(input) + ": " + describe(error));
  if (options.json && options.command == ADPCM_ENCODE)
    print(PLATFORM_STDOUT, report_json_failure(input, describe(error)));
  return false;
}

// The output of input, as found: an existing one in another letter case is
// the one refused or replaced, never a second file beside it.
std::string found_output(const std::string &found_input,
                         const AdpcmOptions &options, const char *extension) {
  return found_name(output_name(found_input, options, extension));
}

// The level of a whole kit (--together): the first pass of every input,
// then the gain that brings the loudest to --peak.
struct KitLevel {
  std::vector<SoundAnalysis> analyses;  // by input
  std::vector<bool> analysed;
  double gain_db = 0;
  bool silent = false;
};

bool analyse_kit(const AdpcmOptions &options, KitLevel *kit) {
  bool all = true;
  double loudest = 0;
  for (const std::string &input : options.inputs) {
    std::string source = found_name(input);
    SoundAnalysis analysis;
    Error error;
    std::string refusal = input_refusal(source);
    if (!refusal.empty()) error = plain_error(refusal);
    Progress progress;
    progress.name = shown_name(input);
    bool done = false;
    try {
      done = refusal.empty() &&
             analyse_file(source, options, &analysis, &error,
                          [&](double part) { progress.update(part / 2); });
    } catch (const std::bad_alloc &) {
      error = plain_error("not enough memory");
    }
    progress.clear();
    if (!done) all = input_failed(input, error, options);
    kit->analyses.push_back(analysis);
    kit->analysed.push_back(done);
    if (done) loudest = std::fmax(loudest, level_peak(analysis, options));
  }
  kit->gain_db = encode_gain_db(options, loudest, &kit->silent);
  return all;
}

// kit, when set, holds input's first pass and its gain.
bool encode_one(const std::string &input, const AdpcmOptions &options,
                const KitLevel *kit, std::size_t index,
                std::vector<std::string> *made) {
  std::string source = found_name(input);
  std::string output = found_output(source, options, ".pcm");
  // Named as decode names what it makes of the sample.
  std::string preview =
      options.preview ? found_name(with_extension(output, ".decoded.wav")) : "";
  Error error;
  if (!output_allowed(source, output, options, *made, &error) ||
      (options.preview &&
       !output_allowed(source, preview, options, *made, &error)))
    return input_failed(input, error, options);
  Progress progress;
  progress.name = shown_name(input);
  SoundAnalysis analysis;
  double gain_db = options.gain_db;
  bool silent = false;
  double first = 0, share = 1;
  if (kit) {
    analysis = kit->analyses[index];
    gain_db = kit->gain_db;
    silent = kit->silent;
    first = 0.5, share = 0.5;
  } else if (needs_analysis(options)) {
    share = 0.5;
    if (!analyse_file(source, options, &analysis, &error,
                      [&](double done) { progress.update(done * share); })) {
      progress.clear();
      return input_failed(input, error, options);
    }
    first = 0.5;
    gain_db = encode_gain_db(options, level_peak(analysis, options), &silent);
  }
  EncodeReport report;
  bool encoded = encode_file(
      source, output, options, analysis, gain_db, silent, &report, &error,
      [&](double done) { progress.update(first + done * share); });
  progress.clear();
  if (!encoded) return input_failed(input, error, options);
  made->push_back(output);
  // The sample is made whatever becomes of its preview.
  bool previewed = true;
  if (options.preview) {
    previewed = decode_file(output, preview, options, &error);
    if (previewed) {
      made->push_back(preview);
      report.preview = preview;
    } else {
      report.preview_error = describe(error);
    }
  }
  // As given, so that a script finds its own name in the JSON.
  report.input = input;
  if (options.json) {
    print(PLATFORM_STDOUT, report_json(report));
    // The warnings still reach a person.
    print(PLATFORM_STDERR, report_warnings(report));
  } else {
    print(PLATFORM_STDERR, report_line(report));
  }
  if (!previewed)
    complain(shown_name(input) + ": no preview: " + report.preview_error);
  return previewed;
}

bool decode_one(const std::string &input, const AdpcmOptions &options,
                std::vector<std::string> *made) {
  std::string sample = found_name(input);
  // Never the sound IN.pcm was encoded from: IN.decoded.wav would encode
  // to IN.decoded.pcm.
  std::string output = found_output(sample, options, ".decoded.wav");
  Error error;
  if (!output_allowed(sample, output, options, *made, &error) ||
      !decode_file(sample, output, options, &error))
    return input_failed(input, error, options);
  made->push_back(output);
  return true;
}

// --list, checked before any input is encoded: the list's file, as found,
// and the name by which it will hold each output. False, said, when the
// list cannot be written or cannot name every output, so that nothing is.
bool prepare_list(const AdpcmOptions &options, std::string *list,
                  std::vector<std::string> *names) {
  *list = found_name(kit_list_file(options.list));
  std::vector<std::string> refusals;
  if (!options.force && output_exists(*list))
    refusals.push_back(quoted_name(*list) + " exists (--force replaces it)");
  for (const std::string &input : options.inputs) {
    std::string output = found_output(found_name(input), options, ".pcm");
    std::string name, why;
    if (platform_same_name(output.c_str(), list->c_str()))
      refusals.push_back(shown_name(input) + ": its output " +
                         quoted_name(output) + " is the list");
    else if (!kit_list_name(*list, output, &name, &why))
      refusals.push_back(shown_name(input) + ": " + why);
    names->push_back(name);
  }
  if (refusals.empty()) return true;
  for (const std::string &refusal : refusals) complain(refusal);
  std::string nothing = "nothing written: the list " + quoted_name(*list) +
                        " cannot be made as asked";
  complain(nothing);
  if (options.json)
    for (const std::string &input : options.inputs)
      print(PLATFORM_STDOUT, report_json_failure(input, nothing));
  return false;
}

// Written only when every sample was made, so that it never names one that
// is missing or stale.
bool write_list(const AdpcmOptions &options, const std::string &list,
                const std::vector<std::string> &names, bool all_made) {
  if (!all_made) {
    complain("no list: " + quoted_name(list) +
             " is written only when every input is made");
    return false;
  }
  Error error;
  if (!write_output_file(list, kit_list_text(names, options.first_slot),
                         options.force, &error)) {
    complain(describe(error));
    return false;
  }
  if (!options.json)
    print(PLATFORM_STDERR,
          shown_name(list) + ": slots " + std::to_string(options.first_slot) +
              " to " + std::to_string(options.first_slot + names.size() - 1) +
              "\n");
  return true;
}

// -d's directory, made when it is absent (its last component only, as
// pdxdump --extract does), and named as found.
bool prepare_directory(std::string *directory, bool *made, Error *error) {
  *directory = found_name(*directory);
  PlatformFileKind kind = platform_file_kind(directory->c_str());
  if (kind == PLATFORM_FILE_DIRECTORY) return true;
  if (kind != PLATFORM_FILE_NONE) {
    *error = plain_error(quoted_name(*directory) + " is not a directory");
    return false;
  }
  if (platform_make_directory(directory->c_str()) != 0) {
    *error =
        platform_error("cannot make the directory " + quoted_name(*directory));
    return false;
  }
  *made = true;
  return true;
}

int run(int argc, char **argv) {
  AdpcmOptions options;
  std::string usage;
  if (parse_adpcm_options(argc, argv, &options, &usage) != 0) {
    complain(usage);
    print(PLATFORM_STDERR, "Try 'adpcm --help'.\n");
    return ADPCM_USAGE;
  }
  if (options.help) {
    print(PLATFORM_STDOUT, ADPCM_HELP);
    return ADPCM_OK;
  }
  if (options.version) {
    print(PLATFORM_STDOUT, "adpcm " ADPACK_VERSION "\n");
    return ADPCM_OK;
  }
  bool made_directory = false;
  Error error;
  if (!options.directory.empty() &&
      !prepare_directory(&options.directory, &made_directory, &error)) {
    // Said once, not once for each input; a script still has an object for
    // each.
    complain(describe(error));
    if (options.json && options.command == ADPCM_ENCODE)
      for (const std::string &input : options.inputs)
        print(PLATFORM_STDOUT, report_json_failure(input, describe(error)));
    return ADPCM_FAILED;
  }
  std::string list;
  std::vector<std::string> list_names;
  bool listing = options.command == ADPCM_ENCODE && !options.list.empty();
  if (listing && !prepare_list(options, &list, &list_names)) {
    if (made_directory) platform_remove_directory(options.directory.c_str());
    return ADPCM_FAILED;
  }
  int status = ADPCM_OK;
  std::vector<std::string> made;
  KitLevel kit;
  bool together = options.command == ADPCM_ENCODE && options.together;
  if (together && !analyse_kit(options, &kit)) status = ADPCM_FAILED;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string &input = options.inputs[i];
    // Said once, in the first pass.
    if (together && !kit.analysed[i]) continue;
    bool done;
    try {
      done =
          options.command == ADPCM_ENCODE
              ? encode_one(input, options, together ? &kit : nullptr, i, &made)
              : decode_one(input, options, &made);
    } catch (const std::bad_alloc &) {
      done = input_failed(input, plain_error("not enough memory"), options);
    }
    if (!done) status = ADPCM_FAILED;
  }
  if (listing && !write_list(options, list, list_names, status == ADPCM_OK))
    status = ADPCM_FAILED;
  // Nothing was made: the directory made for it goes too.
  if (made_directory && made.empty())
    platform_remove_directory(options.directory.c_str());
  return status;
}

}  // namespace

int run_adpcm(int argc, char **argv) {
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc &) {
    complain("not enough memory");
    status = ADPCM_FAILED;
  }
  return console_finish("adpcm", status, ADPCM_FAILED);
}
