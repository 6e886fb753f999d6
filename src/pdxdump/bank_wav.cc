/*
 * Writes a stretch of the bank's ADPCM bytes out as a WAV file. The header comes first, sized from
 * the coded length. The body follows in chunks of CHUNK_BYTES, each one read, decoded and written
 * before the next.
 */
#include "pdxdump/bank_wav.h"

#include <algorithm>

#include "adpcm/adpcm.h"
#include "support/console.h"
#include "wav/wav.h"

namespace {

constexpr std::size_t CHUNK_BYTES = 32 * 1024;

}  // namespace

bool write_wav_file(const BankFile *bank, std::uint64_t offset,
                    std::uint64_t length, unsigned rate, PlatformFile out,
                    Error *error) {
  std::string header = wav_header(decoded_sample_count(length), rate);
  if (!write_all(out, header.data(), header.size(), error)) return false;
  static unsigned char coded[CHUNK_BYTES];
  static std::int16_t signal[CHUNK_BYTES * ADPCM_SAMPLES_PER_BYTE];
  std::string bytes;
  // There is one decoder state for the whole stretch, so each chunk's decoding goes on from where
  // the last chunk's left off.
  AdpcmState state = {0, 0};
  while (length > 0) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, CHUNK_BYTES));
    // A short read fails too, since the header already promised every sample.
    if (read_bank_bytes(bank, offset, coded, want) !=
        static_cast<std::ptrdiff_t>(want)) {
      *error = {ErrorKind::kUnreadable, "", ""};
      return false;
    }
    adpcm_decode(coded, want, &state, signal);
    bytes.clear();
    wav_append_samples(signal, want * ADPCM_SAMPLES_PER_BYTE, &bytes);
    if (!write_all(out, bytes.data(), bytes.size(), error)) return false;
    offset += want;
    length -= want;
  }
  return true;
}
