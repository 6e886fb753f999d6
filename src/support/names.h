// One way to show a file name across the suite, whatever its bytes. A name
// is bytes: UTF-8 on most systems, code page 932 on a Japanese Windows or
// from an old disk, or anything at all. Text shows what a person would
// read; JSON carries that text and, where it is not the bytes themselves,
// the bytes too, so that a script can always open the file again.
#ifndef ADPACK_SUPPORT_NAMES_H
#define ADPACK_SUPPORT_NAMES_H

#include <string>

// Whether bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool is_utf8(const std::string &bytes);

// The name as text: UTF-8 as it is; valid code page 932 converted to UTF-8;
// any other byte, and every control character, as \xNN.
std::string shown_name(const std::string &bytes);

// shown_name in single quotes, as messages give a name.
std::string quoted_name(const std::string &bytes);

// A JSON string of text. Bytes that are not UTF-8 become \u00NN, so that
// the result is JSON whatever it is given.
std::string json_string(const std::string &text);

// The JSON members for a name under key: "key": its shown text, and
// "key_bytes": its bytes in hex, only when they are not UTF-8.
std::string json_name(const char *key, const std::string &bytes);

#endif
