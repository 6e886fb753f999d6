/*
 * Turns one EncodeReport into text: a human line followed by warning lines, or a single JSON
 * object, plus a JSON object for an input that failed. Both forms take their warnings from
 * warnings(), so a person and a script see the same ones, in the same order. Every number goes
 * through fixed(), so each figure has a set count of decimals.
 */
#include "adpcm_tool/report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "support/names.h"

namespace {

// printf's "%.*f" takes the decimal count as an argument, so fixed(3, 1) gives "3.0".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Only non-negative values need a sign added, since negatives already print with one. A gain of 3
// dB reads "+3.0".
std::string signed_fixed(double value, int decimals) {
  return (value >= 0 ? "+" : "") + fixed(value, decimals);
}

// Each check adds at most one sentence, in this fixed order. An empty result means report_warnings
// prints nothing and the JSON list is [].
std::vector<std::string> warnings(const EncodeReport &report) {
  std::vector<std::string> found;
  if (report.silent) found.push_back("the input is silent");
  // The noun follows the count: 1 gives "1 input sample", and 2 gives "2 input samples".
  if (report.clipped > 0)
    found.push_back(std::to_string(report.clipped) +
                    (report.clipped == 1 ? " input sample" : " input samples") +
                    " clipped at this gain");
  if (report.mix_cancels)
    found.push_back(
        "the channels cancel each other in the mix: --channel left or "
        "--channel right takes one alone");
  // This warns only when --trim was asked for but found no point above the threshold.
  if (report.trim && !report.trim_found)
    found.push_back("nothing rises above " + fixed(report.trim_db, 1) +
                    " dBFS: --trim cut nothing");
  // The half rate uses integer division, so a rate of 22050 gives "11025 Hz". Flooring keeps 0.996
  // at "99%", where rounding would give "100%".
  if (report.rate_lost > ADPCM_LOSS_WARNED)
    found.push_back(
        // Rounded down: "100%" only when nothing is left.
        fixed(std::floor(100 * report.rate_lost), 0) +
        "% of its power lies above " + std::to_string(report.rate / 2) +
        " Hz, half the playback rate, and is lost" +
        (report.input_level ? "; normalised by the input's peak, not what "
                              "is left's (--lift-residue lifts it)"
                            : ""));
  // The list's own warning is passed on word for word.
  if (!report.list_warning.empty()) found.push_back(report.list_warning);
  // Like clipped, the count reads as English: "once" for 1, otherwise "N times".
  if (report.clamps > 0)
    found.push_back("the decoder's clamp was hit " +
                    (report.clamps == 1
                         ? std::string("once")
                         : std::to_string(report.clamps) + " times"));
  return found;
}

// JSON has no infinity: a figure that is no number is null.
std::string json_number(double value, int decimals) {
  return std::isfinite(value) ? fixed(value, decimals) : "null";
}

}  // namespace

// SNR is "-" for a silent input, where it means nothing. The trim times appear only with --trim.
// The line ends with a newline, and the warnings follow it, each on its own line.
std::string report_line(const EncodeReport &report) {
  std::string line =
      shown_name(report.input) + ": " + report.format + " " + report.encoding +
      ", " + std::to_string(report.channels) +
      (report.channels == 1 ? " channel, " : " channels, ") +
      std::to_string(report.input_rate) + " Hz, " +
      fixed(report.input_seconds, 3) + " s -> " + shown_name(report.output) +
      ": " + std::to_string(report.rate) + " Hz, " +
      std::to_string(report.samples) + " samples, " +
      std::to_string(report.bytes) + " bytes; gain " +
      signed_fixed(report.gain_db, 1) + " dB; SNR " +
      (report.silent ? std::string("-") : fixed(report.snr_db, 1) + " dB") +
      "; clamp " + std::to_string(report.clamps) + "; clipped " +
      std::to_string(report.clipped) + "; end " +
      std::to_string(report.end_level);
  if (report.trim)
    line += "; trimmed " + fixed(report.trimmed_start, 3) +
            " s at the start, " + fixed(report.trimmed_end, 3) +
            " s at the end";
  line += "\n";
  return line + report_warnings(report);
}

// Each warning is prefixed with the tool and the input's shown name, one warning per line.
std::string report_warnings(const EncodeReport &report) {
  std::string lines;
  for (const std::string &warning : warnings(report))
    lines +=
        "adpcm: warning: " + shown_name(report.input) + ": " + warning + "\n";
  return lines;
}

// Keys come in a fixed order. Trim, preview and preview_error are left out, not set to null, when
// absent. Floating figures go through json_number, so a non-finite one becomes null. snr_db is
// null when the input is silent.
std::string report_json(const EncodeReport &report) {
  std::string warning_list;
  for (const std::string &warning : warnings(report))
    warning_list += (warning_list.empty() ? "" : ", ") + json_string(warning);
  return "{" + json_name("input", report.input) + ", " +
         json_name("output", report.output) +
         ", \"format\": " + json_string(report.format) +
         ", \"encoding\": " + json_string(report.encoding) +
         ", \"channels\": " + std::to_string(report.channels) +
         ", \"input_rate\": " + std::to_string(report.input_rate) +
         ", \"input_seconds\": " + json_number(report.input_seconds, 6) +
         ", \"rate\": " + std::to_string(report.rate) +
         ", \"samples\": " + std::to_string(report.samples) +
         ", \"bytes\": " + std::to_string(report.bytes) +
         ", \"gain_db\": " + json_number(report.gain_db, 2) +
         ", \"silent\": " + (report.silent ? "true" : "false") +
         ", \"snr_db\": " +
         (report.silent ? "null" : json_number(report.snr_db, 2)) +
         ", \"clamps\": " + std::to_string(report.clamps) +
         ", \"clipped\": " + std::to_string(report.clipped) +
         ", \"end_level\": " + std::to_string(report.end_level) +
         ", \"rate_lost\": " + json_number(report.rate_lost, 3) +
         (report.trim ? ", \"trimmed_start_seconds\": " +
                            json_number(report.trimmed_start, 6) +
                            ", \"trimmed_end_seconds\": " +
                            json_number(report.trimmed_end, 6)
                      : "") +
         (report.preview.empty()
              ? ""
              : ", " + json_name("preview", report.preview)) +
         (report.preview_error.empty()
              ? ""
              : ", \"preview_error\": " + json_string(report.preview_error)) +
         ", \"warnings\": [" + warning_list + "]}\n";
}

// A failed input keeps the same "input" key as a report, so a script can match both kinds of
// object by name.
std::string report_json_failure(const std::string &input,
                                const std::string &error) {
  return "{" + json_name("input", input) +
         ", \"error\": " + json_string(error) + "}\n";
}
