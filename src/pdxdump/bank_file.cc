/*
 * Opens a bank from a named regular file or from standard input, takes its size and reads its
 * leading table bytes into BankFile::table. After that, read_bank_bytes and copy_bank_bytes fetch
 * any stretch by offset. Standard input that cannot seek, or is a character device, is read whole
 * into held and served from memory; otherwise each read seeks the open file first, which moves its
 * position. close_bank_file closes only a named file and frees held, and failure_reason turns the
 * platform's last error into shown text.
 */
#include "pdxdump/bank_file.h"

#include <algorithm>

#include "support/console.h"
#include "support/names.h"

namespace {

constexpr std::size_t COPY_CHUNK = 64 * 1024;

// Reads exactly size bytes unless the file ends or fails first. Returns 0,
// or -1 after setting *reason.
int read_fully(PlatformFile file, unsigned char *buffer, std::size_t size,
               std::string *reason) {
  std::size_t done = 0;
  while (done < size) {
    // A short read is normal; the loop asks again for the rest.
    std::ptrdiff_t n = platform_read(file, buffer + done, size - done);
    if (n < 0) {
      *reason = failure_reason();
      return -1;
    }
    // The file has shrunk since its size was taken.
    if (n == 0) {
      *reason = "The file ended early";
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void set_table_bytes(BankFile *bank) {
  // Never more than the table buffer or the file holds, so a file shorter than the buffer gives a
  // shorter table read rather than a failure.
  bank->table_bytes = static_cast<std::size_t>(
      std::min<std::uint64_t>(bank->size, sizeof bank->table));
}

// Everything that is left to read of file.
int read_to_end(PlatformFile file, std::vector<unsigned char> *bytes,
                std::string *reason) {
  unsigned char chunk[COPY_CHUNK];
  for (;;) {
    std::ptrdiff_t n = platform_read(file, chunk, sizeof chunk);
    if (n < 0) {
      *reason = failure_reason();
      return -1;
    }
    // Zero means end of input; chunks are appended in order, so held matches the stream byte for
    // byte.
    if (n == 0) return 0;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
}

}  // namespace

int open_bank_input(BankFile *bank, std::string *reason) {
  std::string ignored;
  // A null reason is allowed; messages then go to a local string.
  if (!reason) reason = &ignored;
  bank->file = platform_std_input();
  bank->standard_input = true;
  bank->in_memory = false;
  bank->held.clear();
  // A failed seek to the end means the input cannot be addressed by offset; a character device is
  // read whole too, even if the seek succeeded.
  std::int64_t end = platform_seek(bank->file, 0, PLATFORM_SEEK_END);
  if (end < 0 || platform_is_char_device(bank->file)) {
    if (read_to_end(bank->file, &bank->held, reason) != 0) return -1;
    bank->in_memory = true;
    bank->size = bank->held.size();
  } else {
    if (platform_seek(bank->file, 0, PLATFORM_SEEK_START) != 0) {
      *reason = failure_reason();
      return -1;
    }
    bank->size = static_cast<std::uint64_t>(end);
  }
  set_table_bytes(bank);
  // read_bank_bytes serves both paths. Since table_bytes never exceeds size, a count other than
  // table_bytes only follows a failure.
  if (read_bank_bytes(bank, 0, bank->table, bank->table_bytes) !=
      static_cast<std::ptrdiff_t>(bank->table_bytes)) {
    *reason = failure_reason();
    return -1;
  }
  return 0;
}

int open_bank_file(const char *name, BankFile *bank, std::string *reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  bank->standard_input = false;
  bank->in_memory = false;
  bank->held.clear();
  switch (platform_open_regular(name, &bank->file)) {
    case PLATFORM_OK:
      break;
    case PLATFORM_IS_DIRECTORY:
      *reason = "Is a directory";
      return -1;
    case PLATFORM_NOT_REGULAR:
      *reason = "Not a regular file";
      return -1;
    default:
      *reason = failure_reason();
      return -1;
  }
  std::int64_t end = platform_seek(bank->file, 0, PLATFORM_SEEK_END);
  // Seeking back to the start leaves the file where read_fully below expects it.
  if (end < 0 || platform_seek(bank->file, 0, PLATFORM_SEEK_START) != 0) {
    *reason = failure_reason();
    platform_close(bank->file);
    return -1;
  }
  bank->size = static_cast<std::uint64_t>(end);
  set_table_bytes(bank);
  if (read_fully(bank->file, bank->table, bank->table_bytes, reason) != 0) {
    platform_close(bank->file);
    return -1;
  }
  return 0;
}

void close_bank_file(BankFile *bank) {
  if (!bank->standard_input) platform_close(bank->file);
  // Assigning a fresh vector releases held's storage, which clear would keep.
  bank->held = std::vector<unsigned char>();
}

bool copy_bank_bytes(const BankFile *bank, std::uint64_t offset,
                     std::uint64_t length, PlatformFile out, Error *error) {
  if (bank->in_memory) {
    // Written so that offset + length cannot wrap.
    if (offset > bank->size || length > bank->size - offset) {
      *error = {ErrorKind::kUnreadable, "", "The file ended early"};
      return false;
    }
    return write_all(out, bank->held.data() + offset,
                     static_cast<std::size_t>(length), error);
  }
  if (platform_seek(bank->file, static_cast<std::int64_t>(offset),
                    PLATFORM_SEEK_START) < 0) {
    *error = {ErrorKind::kUnreadable, "", failure_reason()};
    return false;
  }
  static unsigned char chunk[COPY_CHUNK];
  // Each round reads, then writes, at most COPY_CHUNK bytes. A file that ends before length bytes
  // are copied fails with read_fully's reason.
  while (length > 0) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, COPY_CHUNK));
    std::string reason;
    if (read_fully(bank->file, chunk, want, &reason) != 0) {
      *error = {ErrorKind::kUnreadable, "", reason};
      return false;
    }
    if (!write_all(out, chunk, want, error)) return false;
    length -= want;
  }
  return true;
}

std::ptrdiff_t read_bank_bytes(const BankFile *bank, std::uint64_t offset,
                               void *buffer, std::size_t size) {
  // Offsets at or past the end read nothing and return 0, not -1.
  if (offset >= bank->size) return 0;
  if (bank->in_memory) {
    size = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, bank->size - offset));
    std::copy_n(bank->held.data() + offset, size,
                static_cast<unsigned char *>(buffer));
    return static_cast<std::ptrdiff_t>(size);
  }
  if (platform_seek(bank->file, static_cast<std::int64_t>(offset),
                    PLATFORM_SEEK_START) < 0)
    return -1;
  // The count is cut to what is left of the file, so the size returned may be less than the size
  // asked for.
  size = static_cast<std::size_t>(
      std::min<std::uint64_t>(size, bank->size - offset));
  std::string reason;
  if (read_fully(bank->file, static_cast<unsigned char *>(buffer), size,
                 &reason) != 0)
    return -1;
  return static_cast<std::ptrdiff_t>(size);
}

std::string failure_reason() { return shown_name(platform_error().reason); }
