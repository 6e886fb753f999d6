// Taking a bank apart: one file per distinct sample and a list from which
// adpack builds the bank again.
#ifndef ADPACK_PDXDUMP_EXTRACT_H
#define ADPACK_PDXDUMP_EXTRACT_H

#include <cstdint>
#include <string>
#include <vector>

#include "pdxdump/bank_check.h"
#include "pdxdump/bank_file.h"
#include "pdxdump/run_outputs.h"

struct ExtractFile {
  std::string name;  // a plain name inside the directory, like s05.pcm,
                     // or s1-05.pcm for slot 5 of table 1
  std::uint64_t offset;
  std::uint64_t length;
  std::vector<int> slots;  // ascending; the name is the first one's
  std::string wav_name;    // the decoded sample's file, or empty for none
};

struct ExtractPlan {
  std::string list_name;  // the bank's name, less directory and extension,
                          // with .pdl
  std::vector<ExtractFile> files;  // in the order of offset, then length
  std::vector<int> left_out;       // filled slots whose sample is not whole
  std::string list_text;
  unsigned rate;  // written into the WAV files
  // The bank has tables past the first, whose slots adpack cannot build.
  bool first_table_only;
};

// The files that report's bank comes apart into. adpack places each new
// sample at the end of the bank, so the list names the samples in the order
// of their offsets, an empty sample before the one that begins where it
// stands, and every slot of a sample right after its first.
ExtractPlan plan_extract(const BankReport &report, const char *bank_name);

// Adds a WAV file at rate beside each sample file of the plan.
void add_wav_files(ExtractPlan *plan, unsigned rate);

// Writes the plan's files into dir, made first if it does not exist (its
// parent must), as outputs of the run: each whole under a temporary name,
// put in place with the run's other outputs by outputs_place. Unless
// replace is set, nothing is written when any of the files exists already.
// Returns 0, or -1 after setting *error (one line, no line feed); what it
// wrote is in outputs either way, for outputs_take_back.
int write_extraction(const ExtractPlan &plan, const BankFile *bank,
                     const char *dir, bool replace, RunOutputs *outputs,
                     std::string *error);

// dir and name joined by a slash.
std::string path_in(const char *dir, const std::string &name);

#endif
