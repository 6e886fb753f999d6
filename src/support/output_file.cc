/*
 * Writes an output file by way of a temporary placed beside it. output_start creates a new
 * ".partN" file and registers it for removal on interrupt. output_add buffers bytes and writes
 * them once the buffer reaches 64 KiB. output_close flushes and closes the file, and output_place
 * renames the temporary onto the final name. output_finish runs close, then place, and abandons on
 * any failure. The open and closed flags say whether the temporary still exists, which is all
 * output_abandon checks before removing it.
 */
#include "support/output_file.h"

#include "support/console.h"
#include "support/found_name.h"
#include "support/names.h"

namespace {

constexpr std::size_t OUTPUT_BUFFER_BYTES = 65536;

std::string cannot_write(const std::string &name) {
  return "cannot write " + quoted_name(name);
}

// A name beside name that nothing has yet, as the file made has it: the
// rename, the removal and an interrupt take names as written.
bool open_temporary(OutputFile *output, Error *error) {
  // Tries .part0 to .part999 and moves on only when the name already exists. Any other open
  // failure ends the search at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    output->temporary = output->name + ".part" + std::to_string(attempt);
    PlatformResult opened = platform_open(
        output->temporary.c_str(), PLATFORM_OPEN_WRITE_NEW, &output->file);
    if (opened == PLATFORM_OK) {
      output->temporary = found_name(output->temporary);
      return true;
    }
    if (opened != PLATFORM_EXISTS) break;
  }
  *error = platform_error("cannot create a file beside " +
                          quoted_name(output->name));
  return false;
}

bool flush(OutputFile *output, Error *error) {
  if (!write_all(output->file, output->buffer.data(), output->buffer.size(),
                 error)) {
    error->what = cannot_write(output->name);
    return false;
  }
  // The buffer is cleared only after a full write.
  output->buffer.clear();
  return true;
}

}  // namespace

bool output_exists(const std::string &name) {
  return platform_file_kind(name.c_str()) != PLATFORM_FILE_NONE;
}

bool output_start(OutputFile *output, const std::string &name, Error *error) {
  output->name = name;
  output->buffer.clear();
  output->closed = false;
  // Made and named for removal as one step, so that no interrupt comes
  // between the two.
  platform_hold_interrupts();
  bool opened;
  try {
    opened = open_temporary(output, error);
  } catch (...) {
    platform_release_interrupts();
    throw;
  }
  if (opened) {
    output->open = true;
    platform_remove_on_interrupt(output->temporary.c_str());
  }
  platform_release_interrupts();
  return opened;
}

bool output_add(OutputFile *output, const char *bytes, std::size_t count,
                Error *error) {
  output->buffer.append(bytes, count);
  // Bytes are held until the buffer reaches OUTPUT_BUFFER_BYTES and then written in one go. A
  // failed write removes the temporary.
  if (output->buffer.size() < OUTPUT_BUFFER_BYTES) return true;
  if (flush(output, error)) return true;
  output_abandon(output);
  return false;
}

void output_abandon(OutputFile *output) {
  // With neither flag set there is no temporary, so a second call, or a call after a successful
  // output_place, removes nothing.
  if (!output->open && !output->closed) return;
  if (output->open) platform_close(output->file);
  platform_remove_file(output->temporary.c_str());
  platform_remove_on_interrupt(nullptr);
  output->open = false;
  output->closed = false;
}

bool output_close(OutputFile *output, Error *error) {
  if (!flush(output, error)) return false;
  // The flags change before the close, so if closing fails, output_abandon still removes the
  // temporary without closing the handle a second time.
  output->open = false;
  output->closed = true;
  if (platform_close(output->file) != 0) {
    *error = platform_error(cannot_write(output->name));
    return false;
  }
  return true;
}

bool output_place(OutputFile *output, bool replace, Error *error) {
  PlatformResult renamed = platform_rename(
      output->temporary.c_str(), found_name(output->name).c_str(), replace);
  if (renamed == PLATFORM_EXISTS) {
    *error = {ErrorKind::kExists,
              quoted_name(output->name) + " exists (--force replaces it)", ""};
    return false;
  }
  if (renamed != PLATFORM_OK) {
    *error = platform_error(cannot_write(output->name));
    return false;
  }
  // After the rename no temporary is left, so a later abandon does nothing.
  output->closed = false;
  return true;
}

bool output_finish(OutputFile *output, bool replace, Error *error) {
  if (!output_close(output, error) || !output_place(output, replace, error)) {
    output_abandon(output);
    return false;
  }
  // No file stays registered for interrupt removal, since the temporary now carries the final
  // name.
  platform_remove_on_interrupt(nullptr);
  return true;
}

bool write_output_file(const std::string &name, const std::string &bytes,
                       bool replace, Error *error) {
  OutputFile output;
  if (!output_start(&output, name, error)) return false;
  // All the bytes are already at hand, so they go straight to the file and skip the buffer.
  if (!write_all(output.file, bytes.data(), bytes.size(), error)) {
    error->what = cannot_write(name);
    output_abandon(&output);
    return false;
  }
  return output_finish(&output, replace, error);
}
