/*
 * Turns file-name bytes of any kind into displayable text and JSON. Valid UTF-8 is kept as it is.
 * Otherwise the bytes are read as code page 932 when they have its shape, and the platform
 * converts them. Whatever is left, and any control character, is written as \xNN. json_string
 * escapes text for JSON, and json_name adds the raw bytes in hex whenever they are not UTF-8, so
 * the original name can be recovered.
 */
#include "support/names.h"

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

unsigned char byte_at(const std::string &text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the UTF-8 character at text[at], or 0 where none starts.
std::size_t utf8_length(const std::string &text, std::size_t at) {
  unsigned char lead = byte_at(text, at);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xc2 && lead <= 0xdf ? 2
                       : lead >= 0xe0 && lead <= 0xef ? 3
                       : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                      : 0;
  // A single byte returns 1. An invalid lead byte returns 0, and so does a three-byte lead with
  // only two bytes left.
  if (length <= 1 || text.size() - at < length) return length == 1 ? 1 : 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte_at(text, at + i) & 0xc0) != 0x80) return 0;
  unsigned char second = byte_at(text, at + 1);
  // These second-byte limits reject overlong three- and four-byte forms, UTF-16 surrogates and
  // values past U+10FFFF. Starting two-byte leads at 0xc2 already rejects overlong two-byte forms.
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
      (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
    return 0;
  return length;
}

// C0, DEL and C1: a terminal acts on them instead of showing them.
bool is_control(const std::string &text, std::size_t at, std::size_t length) {
  unsigned char lead = byte_at(text, at);
  if (length == 1) return lead < 0x20 || lead == 0x7f;
  // Only called with a nonzero length. The sole multi-byte controls are C1 (U+0080 to U+009F),
  // which UTF-8 writes as 0xc2 followed by 0x80 to 0x9f.
  return length == 2 && lead == 0xc2 && byte_at(text, at + 1) < 0xa0;
}

void append_hex_escape(std::string *text, unsigned char byte) {
  *text += "\\x";
  *text += HEX_DIGITS[byte >> 4];
  *text += HEX_DIGITS[byte & 0x0f];
}

// The shape of code page 932: single bytes, or a lead byte and a trail
// byte. The platform decides which characters exist; this keeps the bytes
// that one system maps and another refuses (0x80, 0xa0, 0xfd to 0xff) out
// on both.
bool has_code_page_932_shape(const std::string &bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = byte_at(bytes, i);
    // ASCII and the single-byte half-width katakana pass on their own.
    if (byte < 0x80 || (byte >= 0xa1 && byte <= 0xdf)) continue;
    bool lead =
        (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
    // A byte that is neither a single nor a lead byte, or a lead byte with nothing after it,
    // rejects the whole name.
    if (!lead || i + 1 == bytes.size()) return false;
    unsigned char trail = byte_at(bytes, ++i);
    if (trail < 0x40 || trail == 0x7f || trail > 0xfc) return false;
  }
  return true;
}

// The name read as code page 932, in UTF-8; false when it is not such text.
bool from_code_page_932(const std::string &bytes, std::string *text) {
  if (!has_code_page_932_shape(bytes)) return false;
  // Every code page 932 character, whether one byte or two, becomes at most three UTF-8 bytes, so
  // three per input byte plus one is enough.
  std::vector<char> out(bytes.size() * 3 + 1);
  std::ptrdiff_t length = platform_code_page_932_to_utf8(
      bytes.data(), bytes.size(), out.data(), out.size());
  if (length < 0) return false;
  text->assign(out.data(), static_cast<std::size_t>(length));
  return true;
}

}  // namespace

bool is_utf8(const std::string &bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = utf8_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string shown_name(const std::string &bytes) {
  std::string text = bytes;
  // If the conversion fails, text stays the raw bytes, and the loop below escapes each byte that
  // starts no UTF-8 character.
  if (!is_utf8(bytes)) from_code_page_932(bytes, &text);
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = utf8_length(text, at);
    if (length == 0 || is_control(text, at, length)) {
      // An invalid byte is escaped alone and scanning resumes at the next byte. A control
      // character is escaped in full, so a C1 control shows as two escapes.
      std::size_t escaped = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < escaped; ++i)
        append_hex_escape(&shown, byte_at(text, at + i));
      at += escaped;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

std::string quoted_name(const std::string &bytes) {
  return "'" + shown_name(bytes) + "'";
}

std::string json_string(const std::string &text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    unsigned char byte = byte_at(text, at);
    std::size_t length = utf8_length(text, at);
    // Each escape consumes exactly one byte through the shared increment below. A valid character
    // is copied whole and skips that increment.
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (length == 0 || byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
  }
  return out + "\"";
}

std::string json_name(const char *key, const std::string &bytes) {
  std::string members =
      "\"" + std::string(key) + "\": " + json_string(shown_name(bytes));
  // A UTF-8 name gets no hex member, even when control characters were escaped in its shown text.
  if (is_utf8(bytes)) return members;
  std::string hex;
  // Two lowercase hex digits per byte, high nibble first, so "a" gives "61".
  for (char c : bytes) {
    hex += HEX_DIGITS[static_cast<unsigned char>(c) >> 4];
    hex += HEX_DIGITS[static_cast<unsigned char>(c) & 0x0f];
  }
  return members + ", \"" + key + "_bytes\": \"" + hex + "\"";
}
