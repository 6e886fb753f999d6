// The bank's samples decoded, whole or as WAV files.
#ifndef ADPACK_PDXDUMP_BANK_WAV_H
#define ADPACK_PDXDUMP_BANK_WAV_H

#include <cstdint>
#include <vector>

#include "pdxdump/bank_file.h"

// Decodes length bytes from offset in the bank and writes them to out as a
// WAV file. The error is ErrorKind::kUnreadable when the bank cannot be
// read there, kUnwritable (or kClosedPipe) when out cannot be written.
bool write_wav_file(const BankFile *bank, std::uint64_t offset,
                    std::uint64_t length, unsigned rate, PlatformFile out,
                    Error *error);

#endif
