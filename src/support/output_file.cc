#include "support/output_file.h"

namespace {

constexpr std::size_t OUTPUT_BUFFER_BYTES = 65536;

int write_all(PlatformFile file, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::ptrdiff_t n =
        platform_write(file, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A name beside name that nothing has yet.
int open_temporary(const std::string &name, std::string *temporary,
                   PlatformFile *file) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *temporary = name + ".part" + std::to_string(attempt);
    int opened =
        platform_open(temporary->c_str(), PLATFORM_OPEN_WRITE_NEW, file);
    if (opened == 0) return 0;
    if (opened != -2) return -1;
  }
  return -1;
}

int write_failed(OutputFile *output, std::string *error) {
  output->reason = system_reason();
  *error = "cannot write " + output->name + ": " + output->reason;
  return -1;
}

int flush(OutputFile *output, std::string *error) {
  if (write_all(output->file, output->buffer) != 0)
    return write_failed(output, error);
  output->buffer.clear();
  return 0;
}

}  // namespace

std::string system_reason() {
  const char *reason = platform_failure_reason();
  return reason ? reason : "failed";
}

bool output_exists(const std::string &name) {
  return platform_file_kind(name.c_str()) != PLATFORM_FILE_NONE;
}

int output_start(OutputFile *output, const std::string &name,
                 std::string *error) {
  output->name = name;
  output->buffer.clear();
  output->closed = false;
  // Made and named for removal as one step, so that no interrupt comes
  // between the two.
  platform_hold_interrupts();
  int opened;
  try {
    opened = open_temporary(name, &output->temporary, &output->file);
  } catch (...) {
    platform_release_interrupts();
    throw;
  }
  if (opened == 0) {
    output->open = true;
    platform_remove_on_interrupt(output->temporary.c_str());
  }
  platform_release_interrupts();
  if (opened != 0) {
    output->reason = system_reason();
    *error = "cannot create a file beside " + name + ": " + output->reason;
    return -1;
  }
  return 0;
}

int output_add(OutputFile *output, const char *bytes, std::size_t count,
               std::string *error) {
  output->buffer.append(bytes, count);
  if (output->buffer.size() < OUTPUT_BUFFER_BYTES) return 0;
  return flush(output, error);
}

void output_abandon(OutputFile *output) {
  if (!output->open && !output->closed) return;
  if (output->open) platform_close(output->file);
  platform_remove_file(output->temporary.c_str());
  platform_remove_on_interrupt(nullptr);
  output->open = false;
  output->closed = false;
}

int output_close(OutputFile *output, std::string *error) {
  if (flush(output, error) != 0) return -1;
  output->open = false;
  output->closed = true;
  if (platform_close(output->file) != 0) return write_failed(output, error);
  return 0;
}

int output_place(OutputFile *output, bool replace, std::string *error) {
  int renamed =
      platform_rename(output->temporary.c_str(), output->name.c_str(), replace);
  if (renamed == -2) {
    *error = output->name + " exists (--force replaces it)";
    return -2;
  }
  if (renamed != 0) {
    write_failed(output, error);
    return -1;
  }
  output->closed = false;
  return 0;
}

int output_finish(OutputFile *output, bool replace, std::string *error) {
  if (output_close(output, error) != 0 ||
      output_place(output, replace, error) != 0) {
    output_abandon(output);
    return -1;
  }
  platform_remove_on_interrupt(nullptr);
  return 0;
}

int write_output_file(const std::string &name, const std::string &bytes,
                      bool replace, std::string *error) {
  OutputFile output;
  if (output_start(&output, name, error) != 0) return -1;
  if (write_all(output.file, bytes) != 0) {
    write_failed(&output, error);
    output_abandon(&output);
    return -1;
  }
  return output_finish(&output, replace, error);
}
