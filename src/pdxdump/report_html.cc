/*
 * Builds one self-contained HTML page that describes a sample bank: a title line, an optional song
 * panel, the checks, a summary, a to-scale layout strip, then one card per slot with a waveform
 * drawn as SVG and WAV players embedded as base64 data URIs. Everything goes through PageOut,
 * which either appends to a string or gathers 64 KiB pieces before writing them to a file. Samples
 * are read and decoded in 32 KiB pieces into a PageScratch that is reused across the whole page.
 * The first slot of a sample draws its waveform and player. Later slots point back through an SVG
 * use element and a data-same attribute, which the inline script resolves once the page loads, so
 * a later card relies on the owner's card having already filled the scratch.
 */
#include "pdxdump/report_html.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "adpcm/adpcm.h"
#include "bank/bank_layout.h"
#include "pdxdump/bank_wav.h"
#include "pdxdump/report_song.h"
#include "support/console.h"
#include "support/names.h"
#include "wav/wav.h"

namespace {

// The waveform has at most 600 strokes, however long the sample is, and its viewBox is 128 units
// tall.
constexpr int WAVE_COLUMNS = 600;
constexpr int WAVE_HEIGHT = 128;

// The dark-scheme block overrides the same variables, so every rule below follows the reader's
// theme. The .seg.table, .seg.sample, .seg.shared, .seg.flagged, .seg.unref and .seg.overlap rules
// match the kind strings that strip_html gives its segments.
const char STYLE[] =
    ":root{--ink:#1f2328;--muted:#59636e;--line:#d1d9e0;--bg:#f6f8fa;"
    "--card:#fff;--table:#818b98;--sample:#0969da;--shared:#8250df;"
    "--overlap:#bf3989;--unref:#bf8700;--bad:#cf222e;--soft-bad:#ffebe9;"
    "--soft-note:#fff8c5}\n"
    "@media (prefers-color-scheme:dark){:root{--ink:#e6edf3;--muted:#9198a1;"
    "--line:#3d444d;--bg:#0d1117;--card:#151b23;--sample:#4493f8;"
    "--shared:#ab7df8;--overlap:#db61a2;--unref:#d29922;--bad:#f85149;"
    "--soft-bad:#3c1618;--soft-note:#3b2e0b}}\n"
    "*{box-sizing:border-box}\n"
    "body{margin:0;font:15px/1.5 system-ui,-apple-system,'Segoe UI',"
    "sans-serif;color:var(--ink);background:var(--bg)}\n"
    "main{max-width:1080px;margin:0 auto;padding:28px 20px 48px}\n"
    "h1{font-size:1.7em;margin:0;overflow-wrap:anywhere}\n"
    "h2{font-size:1.05em;margin:0 0 12px}\n"
    ".sub{color:var(--muted);margin:2px 0 20px}\n"
    ".panel{background:var(--card);border:1px solid var(--line);"
    "border-radius:10px;padding:16px 20px;margin:0 0 16px}\n"
    ".checks ul{list-style:none;margin:0;padding:0}\n"
    ".checks li{padding:6px 12px;margin:6px 0;border-radius:6px;"
    "border-left:4px solid}\n"
    "li.problem{border-color:var(--bad);background:var(--soft-bad)}\n"
    "li.note{border-color:var(--unref);background:var(--soft-note)}\n"
    ".ok{color:var(--muted);margin:0}\n"
    ".stats{display:grid;grid-template-columns:repeat(auto-fit,"
    "minmax(140px,1fr));gap:12px;margin:0}\n"
    ".stats div{border:1px solid var(--line);border-radius:8px;"
    "padding:8px 12px}\n"
    ".stats dt{color:var(--muted);font-size:12px}\n"
    ".stats dd{margin:0;font-size:1.3em;font-weight:600;"
    "font-variant-numeric:tabular-nums}\n"
    ".strip{position:relative;height:48px;border:1px solid var(--line);"
    "border-radius:6px;overflow:hidden;background:var(--bg)}\n"
    ".seg{position:absolute;top:0;bottom:0;min-width:1px;color:#fff;"
    "font-size:11px;line-height:48px;text-align:center;overflow:hidden;"
    "white-space:nowrap;text-decoration:none;"
    "box-shadow:inset -1px 0 var(--card)}\n"
    ".seg.table{background:var(--table)}\n"
    ".seg.sample{background:var(--sample)}\n"
    ".seg.shared{background:var(--shared)}\n"
    ".seg.flagged{background:repeating-linear-gradient(135deg,var(--bad) 0 "
    "6px,var(--sample) 6px 12px)}\n"
    ".seg.unref{background:repeating-linear-gradient(45deg,var(--unref) 0 "
    "5px,transparent 5px 10px)}\n"
    ".seg.overlap{top:12px;bottom:12px;background:var(--overlap);"
    "outline:2px solid var(--card)}\n"
    ".seg:hover{filter:brightness(1.15)}\n"
    ".scale{display:flex;justify-content:space-between;color:var(--muted);"
    "font-size:12px;margin-top:4px;font-variant-numeric:tabular-nums}\n"
    ".legend{display:flex;flex-wrap:wrap;gap:6px 18px;font-size:13px;"
    "color:var(--muted);margin-top:10px}\n"
    ".legend i{display:inline-block;width:12px;height:12px;border-radius:3px;"
    "margin-right:6px;vertical-align:-1px}\n"
    ".slot{scroll-margin-top:12px}\n"
    ".slot header{display:flex;flex-wrap:wrap;align-items:baseline;"
    "gap:6px 12px}\n"
    ".slot h3{margin:0;font-size:1.15em}\n"
    ".badge{font-size:12px;padding:1px 9px;border-radius:999px;"
    "border:1px solid var(--line);color:var(--muted)}\n"
    ".badge.bad{border-color:var(--bad);color:var(--bad)}\n"
    ".facts{display:flex;flex-wrap:wrap;gap:2px 22px;margin:6px 0 10px;"
    "padding:0;list-style:none;color:var(--muted);font-size:13px;"
    "font-variant-numeric:tabular-nums}\n"
    ".facts b{color:var(--ink);font-weight:600}\n"
    ".flag{color:var(--bad);margin:0 0 8px;font-size:13px}\n"
    "svg.wave{display:block;width:100%;height:96px;background:var(--bg);"
    "border-radius:6px}\n"
    "svg.wave path,svg.wave use{stroke:var(--sample);stroke-width:1;"
    "fill:none}\n"
    "svg.wave line{stroke:var(--line);stroke-width:1}\n"
    "audio{display:block;width:100%;height:40px;margin-top:10px}\n"
    "footer{color:var(--muted);font-size:12px;text-align:center}\n";

// A shared sample is embedded once; its other slots take the first one's
// sound when the page opens.
const char SCRIPT[] =
    "for(const a of document.querySelectorAll('audio[data-same]'))"
    "a.src=document.getElementById(a.dataset.same).src;";

// The standard base64 alphabet: each 6-bit value from 0 to 63 picks one digit.
const char BASE64_DIGITS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Pieces of the page are gathered to this size before they are written.
constexpr std::size_t PAGE_PIECE = 64 * 1024;

// Once a write has failed, nothing more is written, and the error stays as write_all left it. The
// pending bytes are dropped either way, so a failed piece is never retried.
void flush_page(PageOut *out) {
  if (out->failed || out->pending.empty()) return;
  if (!write_all(out->file, out->pending.data(), out->pending.size(),
                 &out->error))
    out->failed = true;
  out->pending.clear();
}

// In text mode every byte goes straight to the string with no buffering. In file mode bytes are
// dropped silently after a failure, and the caller learns of it only through out->failed.
void put(PageOut *out, const char *bytes, std::size_t size) {
  if (out->text) {
    out->text->append(bytes, size);
    return;
  }
  if (out->failed) return;
  out->pending.append(bytes, size);
  // A single large put can push pending well past PAGE_PIECE. The whole of it is then written at
  // once.
  if (out->pending.size() >= PAGE_PIECE) flush_page(out);
}

void put(PageOut *out, const std::string &text) {
  put(out, text.data(), text.size());
}

// Base64 of a stream of bytes that arrive in pieces of any size: up to two
// bytes wait for the next piece, so that the digits run on unbroken.
struct Base64Stream {
  // Bytes left over from the previous piece that did not fill a group of three.
  unsigned char held[2];
  // Always 0, 1 or 2 between calls. Callers reset it to 0 before each new stream.
  std::size_t held_count;
  // Reused across calls, so its capacity is allocated only once.
  std::string digits;
};

// Finishes a group that the held bytes started, encodes every whole group of the piece, then holds
// the 0 to 2 bytes left over. For example, with 1 byte held and a 5-byte piece, the first loop
// takes 2 bytes to make a full group of 4 digits, the second loop encodes the remaining 3 bytes,
// and nothing is held.
void base64_add(Base64Stream *stream, const std::string &bytes, PageOut *out) {
  std::string &digits = stream->digits;
  digits.clear();
  std::size_t i = 0, n = bytes.size();
  const unsigned char *p =
      reinterpret_cast<const unsigned char *>(bytes.data());
  // held_count never reaches 3, so this runs until either the held group is emitted and cleared or
  // the piece runs out.
  while (stream->held_count > 0 && stream->held_count < 3 && i < n) {
    if (stream->held_count == 2) {
      unsigned v = unsigned{stream->held[0]} << 16 |
                   unsigned{stream->held[1]} << 8 | p[i++];
      digits += BASE64_DIGITS[v >> 18];
      digits += BASE64_DIGITS[(v >> 12) & 63];
      digits += BASE64_DIGITS[(v >> 6) & 63];
      digits += BASE64_DIGITS[v & 63];
      stream->held_count = 0;
    } else {
      stream->held[stream->held_count++] = p[i++];
    }
  }
  // 4096 is a multiple of 4, so used lands exactly on the buffer size after 1024 groups.
  char buffer[4096];
  std::size_t used = 0;
  for (; i + 3 <= n; i += 3) {
    unsigned v = unsigned{p[i]} << 16 | unsigned{p[i + 1]} << 8 | p[i + 2];
    buffer[used++] = BASE64_DIGITS[v >> 18];
    buffer[used++] = BASE64_DIGITS[(v >> 12) & 63];
    buffer[used++] = BASE64_DIGITS[(v >> 6) & 63];
    buffer[used++] = BASE64_DIGITS[v & 63];
    if (used == sizeof buffer) {
      digits.append(buffer, used);
      used = 0;
    }
  }
  digits.append(buffer, used);
  // Here either nothing is left, or held_count is 0 and fewer than 3 bytes remain, so held cannot
  // overflow.
  for (; i < n; ++i) stream->held[stream->held_count++] = p[i];
  put(out, digits);
}

// Pads the final partial group. 1 held byte gives 2 digits and "==", and 2 held bytes give 3
// digits and "=". With nothing held, nothing is written.
void base64_end(Base64Stream *stream, PageOut *out) {
  if (stream->held_count == 0) return;
  unsigned v = unsigned{stream->held[0]} << 16;
  if (stream->held_count == 2) v |= unsigned{stream->held[1]} << 8;
  char tail[4] = {BASE64_DIGITS[v >> 18], BASE64_DIGITS[(v >> 12) & 63],
                  stream->held_count == 2 ? BASE64_DIGITS[(v >> 6) & 63] : '=',
                  '='};
  put(out, tail, sizeof tail);
  stream->held_count = 0;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// Three decimals, so 1.5 becomes "1.500 s".
std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

// Where value lies along total, as a CSS percentage.
std::string percent(std::uint64_t value, std::uint64_t total) {
  // total must not be zero. strip_html returns before any segment is built for an empty file. For
  // example, 25 of 200 gives "12.5000%".
  char text[32];
  std::snprintf(
      text, sizeof text, "%.4f%%",
      100.0 * static_cast<double>(value) / static_cast<double>(total));
  return text;
}

// Joins the slots with commas in their given order, each one written by slot_number.
std::string slot_numbers(const std::vector<int> &slots) {
  std::string text;
  for (std::size_t i = 0; i < slots.size(); ++i)
    text += (i > 0 ? ", " : "") + slot_number(slots[i]);
  return text;
}

bool has_slot(const std::vector<int> &slots, int slot) {
  return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// The byte range [first, end) is drawn. kind becomes the CSS class suffix. link is a card id
// without the '#', and when it is empty the segment is a plain span rather than a link.
struct Segment {
  std::uint64_t first, end;
  std::string kind, label, title, link;
};

// Places the segment by percentages of the file. For example, bytes 100 to 300 of 1000 give left
// 10.0000% and width 20.0000%. title and label are escaped, and the link is inserted as it is.
std::string segment_html(const Segment &s, std::uint64_t total) {
  std::string html = s.link.empty() ? "<span" : "<a href=\"#" + s.link + "\"";
  html += " class=\"seg " + s.kind +
          "\" style=\"left:" + percent(s.first, total) +
          ";width:" + percent(s.end - s.first, total) + "\" title=\"" +
          html_text(s.title) + "\">" + html_text(s.label);
  return html + (s.link.empty() ? "</span>" : "</a>");
}

std::string bytes_title(const std::string &what, std::uint64_t first,
                        std::uint64_t end) {
  // end is exclusive, so the range 0 to 256 reads as "bytes 0 to 255".
  return what + ": bytes " + number(first) + " to " + number(end - 1);
}

// The whole file to scale: the table, each sample as far as the file holds
// it, the bytes of no slot, and on top the bytes that two samples share.
std::string strip_html(const BankReport &report) {
  // Later segments paint over earlier ones, so the order is table, samples, unreferenced bytes,
  // and overlaps last, where they sit on top.
  std::uint64_t total = report.file_size;
  if (total == 0) return "<p class=\"ok\">The file is empty.</p>\n";
  std::vector<Segment> segments;
  // Several tables of BANK_TABLE_SIZE bytes each, clamped to the file, so a truncated table does
  // not run past the strip.
  std::uint64_t table_end = std::min<std::uint64_t>(
      total, static_cast<std::uint64_t>(report.tables) * BANK_TABLE_SIZE);
  const char *tables = report.tables == 1 ? "table" : "tables";
  segments.push_back(
      {0, table_end, "table", tables, bytes_title(tables, 0, table_end), ""});
  for (const BankSample &sample : report.samples) {
    // A sample with no bytes, or one that starts past the end of the file, has nothing to draw.
    if (sample.length == 0 || sample.offset >= total) continue;
    std::uint64_t end = std::min(sample.offset + sample.length, total);
    // A sample that is not whole is striped as flagged. Otherwise a sample used by more than one
    // slot is coloured as shared.
    std::string kind = !sample.whole             ? "flagged"
                       : sample.slots.size() > 1 ? "shared"
                                                 : "sample";
    std::string who = (sample.slots.size() > 1 ? "slots " : "slot ") +
                      slot_numbers(sample.slots);
    // The segment links to the card of the sample's first slot, which is the one carrying its
    // waveform.
    segments.push_back({sample.offset, end, kind, slot_numbers(sample.slots),
                        bytes_title(who, sample.offset, end) +
                            (sample.whole ? "" : " (a problem)"),
                        "slot-" + slot_number(sample.slots.front())});
  }
  for (const UnreferencedBytes &note : report.notes)
    segments.push_back(
        {note.offset, note.offset + note.length, "unref", "", note.text, ""});
  const std::vector<BankSample> &samples = report.samples;
  // Checks every pair of samples once. For example, a at 100..300 and b at 200..400 overlap on
  // 200..300. Pairs where either sample is not whole are skipped, as are pairs with no common
  // bytes within the file.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      const BankSample &a = samples[i], &b = samples[j];
      std::uint64_t first = std::max(a.offset, b.offset);
      std::uint64_t end =
          std::min({a.offset + a.length, b.offset + b.length, total});
      if (!a.whole || !b.whole || first >= end) continue;
      segments.push_back(
          {first, end, "overlap", "",
           bytes_title("slots " + slot_numbers(a.slots) + " and " +
                           slot_numbers(b.slots) + " overlap",
                       first, end),
           ""});
    }
  }
  std::string html = "<div class=\"strip\">";
  for (const Segment &segment : segments) html += segment_html(segment, total);
  html += "</div>\n<div class=\"scale\"><span>0</span><span>" + number(total) +
          " bytes</span></div>\n";
  html +=
      "<div class=\"legend\"><span><i style=\"background:var(--table)\"></i>"
      "table</span><span><i style=\"background:var(--sample)\"></i>sample"
      "</span><span><i style=\"background:var(--shared)\"></i>shared by "
      "several slots</span><span><i style=\"background:var(--overlap)\">"
      "</i>overlap</span><span><i style=\"background:var(--unref)\"></i>"
      "no slot's bytes</span><span><i style=\"background:var(--bad)\"></i>"
      "sample with a problem</span></div>\n";
  return html;
}

// The top clamp at 0, the bottom one at WAVE_HEIGHT.
int wave_y(int signal) {
  // Higher signals sit higher up, since y grows downward. ADPCM_SIGNAL_MAX maps to 0 and
  // ADPCM_SIGNAL_MIN maps to WAVE_HEIGHT, and integer division truncates the values in between.
  return (ADPCM_SIGNAL_MAX - signal) * WAVE_HEIGHT /
         (ADPCM_SIGNAL_MAX - ADPCM_SIGNAL_MIN);
}

std::string wave_view_box(std::size_t columns) {
  // The width is at least 1, so the viewBox never has zero width.
  return "0 0 " + std::to_string(std::max<std::size_t>(columns, 1)) + " " +
         std::to_string(WAVE_HEIGHT);
}

std::string wave_svg(const std::string &view_box, const std::string &content) {
  // preserveAspectRatio none stretches the columns across the CSS width. The midline sits at half
  // the height, 64 units.
  return "<svg class=\"wave\" viewBox=\"" + view_box +
         "\" preserveAspectRatio=\"none\" role=\"img\" "
         "aria-label=\"waveform\"><line x1=\"0\" x2=\"100%\" y1=\"" +
         std::to_string(WAVE_HEIGHT / 2) + "\" y2=\"" +
         std::to_string(WAVE_HEIGHT / 2) + "\"/>" + content + "</svg>";
}

// One vertical stroke per column, from the lowest to the highest signal in
// it, drawn as the signal is decoded, piece by piece. Each column reaches
// back to the last signal of the one before, so that a few samples a column
// still draw a line, not dots.
struct WaveDrawing {
  std::uint64_t count;    // the signals there are
  std::uint64_t columns;  // at most WAVE_COLUMNS, never more than count
  std::uint64_t column;   // the one being drawn
  std::uint64_t end;      // the index of its first signal past it
  std::uint64_t seen;     // signals so far
  // low and high span the current column. last is the latest signal, which seeds the next column.
  // foot is the y where the previous stroke ended, and the next stroke's relative move starts from
  // it.
  int low, high, last, foot;
  std::string path;
};

// The first column ends at count / columns. For example, with 1500 signals there are 600 columns
// and the first ends at index 2. A count of 0 gives no columns, and sound_html draws nothing in
// that case.
void start_wave(WaveDrawing *wave, std::uint64_t count) {
  wave->count = count;
  wave->columns = std::min<std::uint64_t>(count, WAVE_COLUMNS);
  wave->column = 0;
  wave->end = wave->columns > 0 ? count / wave->columns : 0;
  wave->seen = 0;
  wave->low = wave->high = wave->last = wave->foot = 0;
  wave->path.clear();
}

// Turns the column's range into one vertical stroke and appends it to the path.
void end_column(WaveDrawing *wave) {
  int top = wave_y(wave->high), bottom = wave_y(wave->low);
  // A flat column still shows, inside the box.
  if (bottom == top) {
    // At the bottom edge, the stroke grows upward instead, so it stays inside the box.
    if (bottom < WAVE_HEIGHT)
      ++bottom;
    else
      --top;
  }
  // Relative moves from the last stroke's foot keep the page small.
  int move = top - wave->foot;
  // The first stroke is absolute, at the centre of column 0. Each later stroke moves one column
  // right and from the last foot to its own top, for example "m1-10v4" when top is 10 units above
  // the foot. A negative number needs no space, because its minus sign separates it.
  wave->path += (wave->column == 0 ? "M0.5" : "m1") +
                std::string(move < 0 ? "" : " ") + std::to_string(move) + "v" +
                std::to_string(bottom - top);
  // After the v command, the pen rests at the bottom of the stroke.
  wave->foot = bottom;
}

void draw_signal(WaveDrawing *wave, const std::int16_t *signal,
                 std::size_t count) {
  // seen keeps counting across calls, so columns span piece boundaries.
  for (std::size_t i = 0; i < count; ++i, ++wave->seen) {
    int value = signal[i];
    if (wave->seen == 0) {
      wave->low = wave->high = value;
    } else if (wave->seen == wave->end) {
      end_column(wave);
      ++wave->column;
      wave->end = (wave->column + 1) * wave->count / wave->columns;
      wave->low = wave->high = wave->last;
    }
    wave->low = std::min(wave->low, value);
    wave->high = std::max(wave->high, value);
    wave->last = value;
  }
}

std::string end_wave(WaveDrawing *wave, const std::string &id,
                     std::string *view_box) {
  // The last column is never closed by draw_signal, because no signal reaches its end.
  if (wave->columns > 0) end_column(wave);
  *view_box = wave_view_box(static_cast<std::size_t>(wave->columns));
  // The id lets the sample's other slots reuse this path through use, inside the stored view_box.
  return wave_svg(*view_box,
                  "<path id=\"" + id + "\" d=\"" + wave->path + "\"/>");
}

// The song's findings, but for the bank's problems, which the bank's own
// lines give.
std::vector<std::string> song_findings_html(const SongPage *song) {
  // Without a song there are no findings. Song problems of kind SONG_BANK_PROBLEM are left out,
  // and checks_html tells problems from notes by each line's prefix.
  std::vector<std::string> items;
  if (!song) return items;
  for (const SongFinding &f : song->report->problems)
    if (f.kind != SONG_BANK_PROBLEM)
      items.push_back("<li class=\"problem\"><strong>problem:</strong> " +
                      html_text(f.text) + "</li>\n");
  for (const SongFinding &f : song->report->notes)
    items.push_back("<li class=\"note\"><strong>note:</strong> " +
                    html_text(f.text) + "</li>\n");
  return items;
}

std::string checks_html(const BankReport &report, const SongPage *song) {
  std::string html = "<section class=\"panel checks\"><h2>Checks</h2>\n";
  const std::vector<std::string> of_song = song_findings_html(song);
  // Only when every list is empty does the panel say so in one line instead.
  if (report.problems.empty() && report.notes.empty() &&
      report.long_notes.empty() && report.sound_notes.empty() &&
      of_song.empty())
    return html +
           "<p class=\"ok\">No problems, and every byte belongs to a "
           "slot.</p></section>\n";
  html += "<ul>\n";
  std::string warning = not_a_bank_warning(report);
  if (!warning.empty())
    html += "<li class=\"problem\"><strong>warning:</strong> " +
            html_text(warning) + "</li>\n";
  for (const std::string &item : of_song)
    if (item.rfind("<li class=\"problem\">", 0) == 0) html += item;
  for (const BankProblem &problem : report.problems)
    html += "<li class=\"problem\"><strong>problem:</strong> " +
            html_text(problem.text) + "</li>\n";
  for (const std::string &item : of_song)
    if (item.rfind("<li class=\"note\">", 0) == 0) html += item;
  for (const UnreferencedBytes &note : report.notes)
    html += "<li class=\"note\"><strong>note:</strong> " +
            html_text(note.text) + "</li>\n";
  for (const LongSampleNote &note : report.long_notes)
    html += "<li class=\"note\"><strong>note:</strong> " +
            html_text(note.text) + "</li>\n";
  for (const SoundFileNote &note : report.sound_notes)
    html += "<li class=\"note\"><strong>note:</strong> " +
            html_text(note.text) + "</li>\n";
  return html + "</ul></section>\n";
}

std::string stat_html(const char *label, const std::string &value) {
  return "<div><dt>" + std::string(label) + "</dt><dd>" + value + "</dd></div>";
}

std::string summary_html(const BankReport &report, unsigned rate, bool song) {
  // The table count shows only when there is more than one table. The rate is left out with a
  // song, because each song player states its own rate.
  return "<section class=\"panel\"><h2>Summary</h2><dl class=\"stats\">" +
         (report.tables > 1 ? stat_html("tables", std::to_string(report.tables))
                            : std::string()) +
         stat_html("slots used", std::to_string(report.slots_used)) +
         stat_html("distinct samples", number(report.samples.size())) +
         stat_html("data bytes", number(report.data_bytes)) +
         stat_html("unreferenced bytes", number(report.unreferenced_bytes)) +
         stat_html("file size", number(report.file_size)) +
         (song ? std::string()
               : stat_html("rate", std::to_string(rate) + " Hz")) +
         "</dl></section>\n";
}

std::string fact(const char *label, const std::string &value) {
  // value is inserted as it is, so callers escape any text that may hold markup.
  return "<li>" + std::string(label) + " <b>" + value + "</b></li>";
}

// Kept from one slot to the next, so that a big bank is not a storm of
// allocations; the buffers hold one piece of a sample, never all of it.
struct PageScratch {
  // An empty string means no waveform was drawn for that sample. Later slots then show the nothing
  // line instead of a use element.
  std::vector<std::string> view_boxes;  // by sample
  std::vector<bool> playable;           // by sample: its card has a player
  // The song's players made so far, by sample and rate code: their ids.
  std::map<std::pair<std::size_t, int>, std::string> song_players;
  // The coded bytes of one piece. signal holds that piece decoded, ADPCM_SAMPLES_PER_BYTE per
  // byte.
  std::vector<unsigned char> coded;
  std::vector<std::int16_t> signal;
  // One piece of WAV sample bytes, waiting for base64.
  std::string wav;
  WaveDrawing wave;
  Base64Stream base64;
};

// 32 KiB of coded bytes are read at a time, which keeps memory bounded whatever the sample's size.
constexpr std::size_t DECODE_PIECE = 32 * 1024;

// Decodes the there bytes of sample that lie in the file, piece by piece,
// into the waveform (wave) or as a WAV's samples into the page. Returns 0,
// or -1 when the bank cannot be read.
int decode_pieces(const BankSample &sample, std::uint64_t there,
                  const BankFile *bank, bool wave, PageScratch *scratch,
                  PageOut *out) {
  // Called once for the waveform and again for the player. Each pass restarts the decoder from a
  // zero state, while the state carries across the pieces of one pass.
  scratch->coded.resize(DECODE_PIECE);
  scratch->signal.resize(DECODE_PIECE * ADPCM_SAMPLES_PER_BYTE);
  AdpcmState state = {0, 0};
  for (std::uint64_t done = 0; done < there;) {
    // For example, 70000 bytes come in pieces of 32768, 32768 and 4464.
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(there - done, DECODE_PIECE));
    // A short or failed read ends the pass with -1, and the page stops there.
    if (read_bank_bytes(bank, sample.offset + done, scratch->coded.data(),
                        want) != static_cast<std::ptrdiff_t>(want))
      return -1;
    adpcm_decode(scratch->coded.data(), want, &state, scratch->signal.data());
    std::size_t count = want * ADPCM_SAMPLES_PER_BYTE;
    if (wave) {
      draw_signal(&scratch->wave, scratch->signal.data(), count);
    } else {
      scratch->wav.clear();
      wav_append_samples(scratch->signal.data(), count, &scratch->wav);
      base64_add(&scratch->base64, scratch->wav, out);
    }
    done += want;
  }
  return 0;
}

std::string nothing_html(const BankSample &sample) {
  return sample.length == 0
             ? "<p class=\"ok\">Empty: nothing to draw or play.</p>\n"
             : "<p class=\"ok\">Nothing to draw or play.</p>\n";
}

// The waveform and the player of a sample's first slot. A sample with
// nothing to play has neither: a browser cannot time an empty sound.
int sound_html(const BankSample &sample, std::size_t index, unsigned rate,
               const BankFile *bank, bool player, PageScratch *scratch,
               PageOut *out) {
  int owner = sample.slots.front();
  // Only the bytes inside the file are decoded. For example, offset 900 and length 300 in a
  // 1000-byte file leave 100 bytes.
  std::uint64_t there =
      sample.offset < bank->size
          ? std::min<std::uint64_t>(sample.length, bank->size - sample.offset)
          : 0;
  std::uint64_t count = decoded_sample_count(there);
  if (there < sample.length)
    put(out, "<p class=\"flag\">Only " + number(there) + " of its " +
                 number(sample.length) +
                 " bytes lie in the file; the waveform and the sound stop "
                 "there.</p>\n");
  if (count == 0) {
    put(out, nothing_html(sample));
    return 0;
  }
  // Ids come from the owner slot, and other slots refer to them by those ids.
  std::string wave_id = "wave-" + slot_number(owner);
  std::string audio_id = "audio-" + slot_number(owner);
  start_wave(&scratch->wave, count);
  if (decode_pieces(sample, there, bank, true, scratch, out) != 0) return -1;
  // A reference into the scratch, so end_wave stores the viewBox where the sample's later slots
  // find it.
  std::string &view_box = scratch->view_boxes[index];
  put(out, end_wave(&scratch->wave, wave_id, &view_box) + "\n");
  if (!player) return 0;
  if (!wav_fits(there)) {
    put(out,
        "<p class=\"flag\">Its sound would pass the 4 GiB limit of a WAV "
        "file, so the page has no player for it.</p>\n");
    return 0;
  }
  put(out, "<audio controls preload=\"metadata\" id=\"" + audio_id +
               "\" src=\"data:audio/wav;base64,");
  // Each player is a fresh base64 stream. The header and the samples then run on as one unbroken
  // string of digits, and base64_end pads the end.
  scratch->base64.held_count = 0;
  base64_add(&scratch->base64, wav_header(count, rate), out);
  if (decode_pieces(sample, there, bank, false, scratch, out) != 0) return -1;
  base64_end(&scratch->base64, out);
  put(out, "\"></audio>\n");
  // Set only once a player is written, so a later slot adds a data-same player only when there is
  // one to copy.
  scratch->playable[index] = true;
  return 0;
}

// The song's findings about the slot at row.
std::vector<const SongFinding *> song_flags(const SongReport &song, int row) {
  // Problems come before notes. A finding matches when its table and slot give this row, and only
  // silent, cut and odd 16-bit findings count. Findings with a negative slot belong to no slot.
  std::vector<const SongFinding *> flags;
  for (const std::vector<SongFinding> *list : {&song.problems, &song.notes})
    for (const SongFinding &f : *list)
      if (f.slot >= 0 && f.table * BANK_SLOT_COUNT + f.slot == row &&
          (f.kind == SONG_SILENT || f.kind == SONG_CUT ||
           f.kind == SONG_ODD_16_BIT))
        flags.push_back(&f);
  return flags;
}

std::string channel_letters(const std::vector<int> &channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size(); ++i)
    text += (i > 0 ? ", " : "") + song_channel_letter(channels[i]);
  return text;
}

// What the card of a slot the song plays adds: the channels in the facts,
// the song's findings as badges and lines.
struct SongCard {
  // Three pieces of HTML: badges for the header, facts for the list, and flags as lines under it.
  std::string badges, facts, flags;
};

SongCard song_card(const PlayedSlot *played, const SongReport &song, int row) {
  SongCard card;
  // A slot the song never plays says so in its facts, with no badges and no flags.
  if (!played) {
    card.facts = fact("played by", "no channel");
    return card;
  }
  card.facts = fact("played by",
                    (played->channels.size() == 1 ? "channel " : "channels ") +
                        channel_letters(played->channels));
  std::vector<const char *> badges;
  for (const SongFinding *f : song_flags(song, row)) {
    // Only silent and cut findings earn a badge, once each even if they repeat. Every matching
    // finding still adds its line.
    const char *badge = f->kind == SONG_SILENT ? "silent"
                        : f->kind == SONG_CUT  ? "cut"
                                               : nullptr;
    if (badge &&
        std::find(badges.begin(), badges.end(), badge) == badges.end()) {
      badges.push_back(badge);
      card.badges +=
          "<span class=\"badge bad\">" + std::string(badge) + "</span>";
    }
    card.flags += "<p class=\"flag\">" + html_text(f->text) + "</p>\n";
  }
  // Shown only for filled slots where the song reads a different number of bytes than the slot
  // holds.
  if (played->state == SLOT_FILLED && played->plays != played->length)
    card.facts += fact("the song plays", number(played->plays) + " bytes");
  return card;
}

// Decodes bytes of sample as the rate's kind plays them into the page, as
// a WAV's samples. Returns 0, or -1 when the bank cannot be read.
int decode_song_pieces(const BankSample &sample, std::uint64_t bytes,
                       SongRateKind kind, const BankFile *bank,
                       PageScratch *scratch, PageOut *out) {
  // ADPCM reuses the bank decoder. PCM bytes are rewritten straight into 16-bit little-endian WAV
  // samples.
  if (kind == SongRateKind::kAdpcm)
    return decode_pieces(sample, bytes, bank, false, scratch, out);
  scratch->coded.resize(DECODE_PIECE);
  for (std::uint64_t done = 0; done < bytes;) {
    // Even pieces, so that no 16-bit sample is split between two.
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes - done, DECODE_PIECE));
    if (read_bank_bytes(bank, sample.offset + done, scratch->coded.data(),
                        want) != static_cast<std::ptrdiff_t>(want))
      return -1;
    scratch->wav.clear();
    const unsigned char *coded = scratch->coded.data();
    if (kind == SongRateKind::kPcm16) {
      // Big-endian in the bank, little-endian in the WAV; an odd last
      // byte is half a sample, left out.
      for (std::size_t i = 0; i + 1 < want; i += 2) {
        scratch->wav += static_cast<char>(coded[i + 1]);
        scratch->wav += static_cast<char>(coded[i]);
      }
    } else {
      // Each 8-bit value becomes the high byte of a 16-bit sample with a zero low byte, so 0x12 is
      // written as 0x1200.
      for (std::size_t i = 0; i < want; ++i) {
        scratch->wav += '\0';
        scratch->wav += static_cast<char>(coded[i]);
      }
    }
    base64_add(&scratch->base64, scratch->wav, out);
    done += want;
  }
  return 0;
}

std::uint64_t song_sample_count(std::uint64_t bytes, SongRateKind kind) {
  // One sample per 4-bit ADPCM code, one per byte pair for 16-bit PCM with an odd byte dropped,
  // and one per byte for 8-bit PCM.
  return kind == SongRateKind::kAdpcm   ? decoded_sample_count(bytes)
         : kind == SongRateKind::kPcm16 ? bytes / 2
                                        : bytes;
}

// One player for each rate the song plays the slot at, decoded as the
// song plays it: the bytes its mode reads, as far as the file holds them.
// A sample played at one rate by several slots is embedded once.
int song_players_html(const BankSample &sample, std::size_t index,
                      const PlayedSlot &played, bool eight_voice,
                      const BankFile *bank, PageScratch *scratch,
                      PageOut *out) {
  // Bounded by how much the song plays, not by the slot's length, and clipped to the end of the
  // file.
  const std::uint64_t there =
      sample.offset < bank->size
          ? std::min<std::uint64_t>(played.plays, bank->size - sample.offset)
          : 0;
  for (int code : played.rates) {
    const SongRateKind kind = song_rate_kind(code, eight_voice);
    // Rates of any other kind get no player.
    if (kind != SongRateKind::kAdpcm && kind != SongRateKind::kPcm16 &&
        kind != SongRateKind::kPcm8)
      continue;
    const std::uint64_t count = song_sample_count(there, kind);
    const std::string label =
        html_text(song_rate_text(code, eight_voice)) + ": " +
        seconds_text(song_seconds(there, code, eight_voice));
    if (count == 0) {
      put(out, "<p class=\"ok\">" + label + ": nothing to play.</p>\n");
      continue;
    }
    // Keyed by sample index and rate code. A repeat gets an empty player that copies the first
    // one's sound through data-same, so the bytes are embedded only once.
    auto made = scratch->song_players.find({index, code});
    if (made != scratch->song_players.end()) {
      put(out, "<p class=\"ok\">" + label +
                   "</p>\n<audio controls preload=\"metadata\" "
                   "data-same=\"" +
                   made->second + "\"></audio>\n");
      continue;
    }
    // The id names the row and the rate code, for example "audio-", the slot number, then "-f4"
    // for code 4. This keeps several players on one card, and across cards, distinct.
    const std::string id =
        "audio-" + slot_number(played.table * BANK_SLOT_COUNT + played.slot) +
        "-f" + std::to_string(code);
    scratch->song_players[{index, code}] = id;
    put(out, "<p class=\"ok\">" + label +
                 "</p>\n<audio controls preload=\"metadata\" id=\"" + id +
                 "\" src=\"data:audio/wav;base64,");
    scratch->base64.held_count = 0;
    base64_add(&scratch->base64,
               wav_header(count, static_cast<unsigned>(
                                     song_rate_hz(code, eight_voice))),
               out);
    if (decode_song_pieces(sample, there, kind, bank, scratch, out) != 0)
      return -1;
    base64_end(&scratch->base64, out);
    put(out, "\"></audio>\n");
  }
  return 0;
}

// The card of one filled slot. The first slot of a sample carries its
// waveform and sound; the others point at them. With a song, the slots it
// plays have its players instead.
int slot_html(const SlotRow &row, const BankReport &report, unsigned rate,
              const BankFile *bank, const SongPage *song,
              const PlayedSlot *played, PageScratch *scratch, PageOut *out) {
  // Every slot that shares this sample points at the same report.samples entry.
  std::size_t index = static_cast<std::size_t>(row.sample);
  const BankSample &sample = report.samples[index];
  int owner = sample.slots.front();
  std::string slot = slot_number(row.slot);
  std::string html = "<section class=\"panel slot\" id=\"slot-" + slot +
                     "\"><header><h3>Slot " + slot + "</h3>";
  std::vector<int> others;
  for (int s : sample.slots)
    if (s != row.slot) others.push_back(s);
  if (!others.empty())
    html += "<span class=\"badge\">shared with " +
            std::string(others.size() == 1 ? "slot " : "slots ") +
            slot_numbers(others) + "</span>";
  // A problem is flagged on this card when the slot is one of its own slots or one of its other
  // slots.
  std::vector<const BankProblem *> flags;
  for (const BankProblem &problem : report.problems)
    if (has_slot(problem.slots, row.slot) ||
        has_slot(problem.other_slots, row.slot))
      flags.push_back(&problem);
  for (const BankProblem *problem : flags)
    html += "<span class=\"badge bad\">" +
            html_text(problem_kind_name(problem->kind)) + "</span>";
  SongCard card;
  if (song) card = song_card(played, *song->report, row.slot);
  html += card.badges;
  char offset[40];
  // Both bases, so 4096 reads as "4096 (0x1000)".
  std::snprintf(offset, sizeof offset, "%llu (0x%llx)",
                static_cast<unsigned long long>(row.offset),
                static_cast<unsigned long long>(row.offset));
  html += "</header><ul class=\"facts\">" + fact("offset", offset) +
          fact("length", number(row.length) + " bytes");
  // A slot the song plays lasts as long as each of its players says.
  if (!played)
    html += fact("duration", seconds_text(sample_seconds(row.length, rate))) +
            fact("samples", number(decoded_sample_count(row.length)));
  html += card.facts + "</ul>\n";
  for (const BankProblem *problem : flags)
    html += "<p class=\"flag\">" + html_text(problem->text) + "</p>\n";
  html += card.flags;
  // With a song, the page plays what the song plays: its players stand in
  // for the one at the page's rate.
  const bool own_player = !song;
  // A non-owner's card is built whole and written at once. The owner's header must be written
  // before sound_html, which streams the waveform and player straight to out.
  if (row.slot != owner) {
    if (!scratch->view_boxes[index].empty())
      html += wave_svg(scratch->view_boxes[index],
                       "<use href=\"#wave-" + slot_number(owner) + "\"/>") +
              "\n";
    else
      html += nothing_html(sample);
    if (own_player && scratch->playable[index])
      html += "<audio controls preload=\"metadata\" data-same=\"audio-" +
              slot_number(owner) + "\"></audio>\n";
    put(out, html);
  } else {
    put(out, html);
    if (sound_html(sample, index, rate, bank, own_player, scratch, out) != 0)
      return -1;
  }
  // Any slot the song plays gets its own players, even a non-owner. The dedupe in
  // song_players_html keeps the sample's bytes from being embedded twice.
  if (played &&
      song_players_html(sample, index, *played, song->report->eight_voice, bank,
                        scratch, out) != 0)
    return -1;
  put(out, "</section>\n");
  return 0;
}

// The card of an empty slot the song plays: its notes are silent.
std::string empty_slot_html(const SlotRow &row, const PlayedSlot &played,
                            const SongReport &song) {
  // Uses the same song card as a filled slot, but has no sample to draw or play.
  const std::string slot = slot_number(row.slot);
  SongCard card = song_card(&played, song, row.slot);
  return "<section class=\"panel slot\" id=\"slot-" + slot +
         "\"><header><h3>Slot " + slot + "</h3>" + card.badges +
         "</header><ul class=\"facts\">" + fact("length", "empty") +
         card.facts + "</ul>\n" + card.flags +
         "<p class=\"ok\">Empty: the notes on it play nothing.</p>\n"
         "</section>\n";
}

// The song's title, file and channels, above the checks.
std::string song_html(const SongPage &song) {
  // The title and file name are escaped, and so are the rate names of each channel.
  const SongReport &report = *song.report;
  std::string html =
      "<section class=\"panel\"><h2>Song</h2><ul class=\"facts\">" +
      fact("title", html_text(report.title)) +
      fact("file", html_text(song.song_name)) +
      fact("mode", report.eight_voice ? "8-voice, 16 channels"
                                      : "standard, 9 channels") +
      "</ul>\n<ul class=\"facts\">";
  for (const SongChannelUse &use : report.channels) {
    std::string rates;
    for (std::size_t i = 0; i < use.rates.size(); ++i)
      rates += (i > 0 ? ", " : "") +
               song_rate_text(use.rates[i], report.eight_voice);
    // For example, "channel A" followed by "3 notes; " and the rates the channel uses, or "no
    // notes".
    html +=
        fact(("channel " + song_channel_letter(use.channel)).c_str(),
             use.notes == 0 ? "no notes"
                            : number(use.notes) +
                                  (use.notes == 1 ? " note; " : " notes; ") +
                                  html_text(rates));
  }
  return html + "</ul></section>\n";
}

}  // namespace

std::string html_text(const std::string &text) {
  // Escapes the five characters that matter in element text and quoted attributes, after passing
  // the text through shown_name. For example, a<b becomes a&lt;b.
  std::string html;
  for (char c : shown_name(text)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

PageOut page_to_file(PlatformFile file) {
  PageOut out = {file, nullptr, {}, false, {}};
  // The extra room covers the piece that crosses PAGE_PIECE before it is flushed.
  out.pending.reserve(PAGE_PIECE + 8 * 1024);
  return out;
}

// text is non-null, so put never reaches the file path, pending stays empty, and flush_page does
// nothing.
PageOut page_to_text(std::string *text) { return {0, text, {}, false, {}}; }

bool write_html_report(const char *bank_name, const BankReport &report,
                       unsigned rate, const BankFile *bank, PageOut *out,
                       const SongPage *song) {
  // The bank's name appears in both the title and the heading, escaped once here.
  std::string name = html_text(bank_name);
  put(out,
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "\n<title>" +
          name + " \xe2\x80\x94 pdxdump</title>\n<style>\n" + STYLE +
          "</style>\n</head>\n<body>\n<main>\n<h1>" + name +
          "</h1>\n<p class=\"sub\">" + std::to_string(report.slots_used) +
          (report.slots_used == 1 ? " slot" : " slots") + " used, " +
          number(report.samples.size()) + " distinct " +
          (report.samples.size() == 1 ? "sample" : "samples") + ", " +
          number(report.file_size) + " bytes; " +
          (song ? "played as the song " + html_text(song->report->title) +
                      " plays them"
                : "played at " + std::to_string(rate) + " Hz") +
          "</p>\n");
  if (song) put(out, song_html(*song));
  // Problems before anything else, so that a broken bank says so at once.
  put(out,
      checks_html(report, song) + summary_html(report, rate, song != nullptr));
  put(out, "<section class=\"panel\"><h2>Layout</h2>\n" + strip_html(report) +
               "</section>\n");
  PageScratch scratch;
  // One entry per distinct sample, indexed like report.samples, so the sample number of every row
  // can index both.
  scratch.view_boxes.resize(report.samples.size());
  scratch.playable.resize(report.samples.size());
  // The slots the song plays, by row: those of tables the bank has.
  std::map<int, const PlayedSlot *> played;
  // Keyed by table * BANK_SLOT_COUNT + slot, the same key as row.slot. Slots in any other state
  // get no card from the song.
  if (song)
    for (const PlayedSlot &p : song->report->slots)
      if (p.state == SLOT_FILLED || p.state == SLOT_EMPTY)
        played[p.table * BANK_SLOT_COUNT + p.slot] = &p;
  // Filled rows always get a card. Empty rows get one only when the song plays them, and other
  // empty rows are left off the page.
  for (const SlotRow &row : report.rows) {
    auto found = played.find(row.slot);
    const PlayedSlot *plays = found == played.end() ? nullptr : found->second;
    if (row.filled) {
      if (slot_html(row, report, rate, bank, song, plays, &scratch, out) != 0) {
        // A bank read error ends the page at once, and the stored error names it as unreadable.
        out->error = {ErrorKind::kUnreadable, "", ""};
        return false;
      }
    } else if (plays) {
      put(out, empty_slot_html(row, *plays, *song->report));
    }
  }
  put(out, "<footer>made by pdxdump</footer>\n</main>\n<script>" +
               std::string(SCRIPT) + "</script>\n</body>\n</html>\n");
  // Writes whatever is still pending. In text mode failed is never set, so this returns true.
  flush_page(out);
  return !out->failed;
}
