#include "pdxdump/extract.h"

#include <algorithm>
#include <cstdio>

#include "bank/bank_layout.h"
#include "pdxdump/bank_wav.h"
#include "support/console.h"
#include "support/error.h"
#include "support/found_name.h"
#include "support/names.h"
#include "wav/wav.h"

namespace {

std::string sample_file_name(int slot) {
  char name[24];
  if (slot < BANK_SLOT_COUNT)
    std::snprintf(name, sizeof name, "s%02d.pcm", slot);
  else
    std::snprintf(name, sizeof name, "s%d-%02d.pcm", slot / BANK_SLOT_COUNT,
                  slot % BANK_SLOT_COUNT);
  return name;
}

// Only the last component, so that the list lands in the directory whatever
// path the bank was given by.
std::string list_name_for(const char *bank_name) {
  std::string name = bank_name;
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".pdl";
}

std::string entry_line(int slot, const std::string &name) {
  return std::to_string(slot) + " = " + name + "\n";
}

// What a copy's failure says of the file at path.
std::string copy_failure(const std::string &path, const Error &failure) {
  return with_reason(
      failure.kind == ErrorKind::kUnreadable
          ? "cannot read the bank's bytes for " + quoted_name(path)
          : "cannot write " + quoted_name(path),
      failure.reason);
}

int write_sample(const ExtractFile &sample, const BankFile *bank,
                 const std::string &path, RunOutputs *outputs,
                 std::string *error) {
  if (outputs_start(outputs, found_name(path), path, error) == nullptr)
    return -1;
  Error failure;
  if (!copy_bank_bytes(bank, sample.offset, sample.length,
                       outputs->files.back().file.file, &failure)) {
    *error = copy_failure(path, failure);
    return -1;
  }
  return outputs_close(outputs, error);
}

int write_wav(const ExtractFile &sample, const BankFile *bank, unsigned rate,
              const std::string &path, RunOutputs *outputs,
              std::string *error) {
  if (outputs_start(outputs, found_name(path), path, error) == nullptr)
    return -1;
  Error failure;
  if (!write_wav_file(bank, sample.offset, sample.length, rate,
                      outputs->files.back().file.file, &failure)) {
    *error = copy_failure(path, failure);
    return -1;
  }
  return outputs_close(outputs, error);
}

int write_list(const ExtractPlan &plan, const std::string &path,
               RunOutputs *outputs, std::string *error) {
  if (outputs_start(outputs, found_name(path), path, error) == nullptr)
    return -1;
  Error failure;
  if (!write_all(outputs->files.back().file.file, plan.list_text.data(),
                 plan.list_text.size(), &failure)) {
    *error = copy_failure(path, failure);
    return -1;
  }
  return outputs_close(outputs, error);
}

// Whether the extraction may begin: nothing that it writes exists already,
// or with replace nothing is a directory, which no file can replace once
// others have been; and no WAV file would pass its limit.
int check_names(const ExtractPlan &plan, const char *dir, bool replace,
                std::string *error) {
  std::vector<std::string> names;
  for (const ExtractFile &file : plan.files) {
    names.push_back(file.name);
    if (!file.wav_name.empty()) names.push_back(file.wav_name);
  }
  names.push_back(plan.list_name);
  for (const std::string &name : names) {
    std::string path = path_in(dir, name);
    PlatformFileKind kind = platform_file_kind(path.c_str());
    if (kind == PLATFORM_FILE_DIRECTORY ||
        (!replace && kind != PLATFORM_FILE_NONE)) {
      *error =
          quoted_name(path) + (kind == PLATFORM_FILE_DIRECTORY
                                   ? " is a directory; nothing was extracted"
                                   : " exists already; nothing was extracted");
      return -1;
    }
  }
  for (const ExtractFile &file : plan.files) {
    if (!file.wav_name.empty() && !wav_fits(file.length)) {
      *error = quoted_name(path_in(dir, file.wav_name)) +
               " would pass the 4 GiB limit of a WAV file; nothing was "
               "extracted";
      return -1;
    }
  }
  return 0;
}

// Every file of the plan, the list last, so that it never names a file that
// is not there.
int write_files(const ExtractPlan &plan, const BankFile *bank, const char *dir,
                RunOutputs *outputs, std::string *error) {
  for (const ExtractFile &file : plan.files) {
    if (write_sample(file, bank, path_in(dir, file.name), outputs, error) != 0)
      return -1;
    if (!file.wav_name.empty() &&
        write_wav(file, bank, plan.rate, path_in(dir, file.wav_name), outputs,
                  error) != 0)
      return -1;
  }
  return write_list(plan, path_in(dir, plan.list_name), outputs, error);
}

}  // namespace

ExtractPlan plan_extract(const BankReport &report, const char *bank_name) {
  ExtractPlan plan;
  plan.list_name = list_name_for(bank_name);
  // Comment lines begin with a star; none is long enough to be read in
  // pieces, whose second piece could begin with a digit.
  plan.list_text =
      "* made by pdxdump --extract: one file per sample, in the order of\n"
      "* their offsets, so that adpack puts each back where it was\n";
  for (const BankSample &sample : report.samples) {
    if (!sample.whole) {
      plan.left_out.insert(plan.left_out.end(), sample.slots.begin(),
                           sample.slots.end());
      continue;
    }
    ExtractFile file = {sample_file_name(sample.slots.front()),
                        sample.offset,
                        sample.length,
                        sample.slots,
                        {}};
    // adpack builds one table: the other tables' slots stay out of the list.
    for (int slot : sample.slots)
      if (slot < BANK_SLOT_COUNT) plan.list_text += entry_line(slot, file.name);
    plan.files.push_back(file);
  }
  plan.rate = 0;
  plan.first_table_only = report.tables > 1;
  std::sort(plan.left_out.begin(), plan.left_out.end());
  for (int slot : plan.left_out)
    plan.list_text += "* slot " + slot_number(slot) +
                      " left out: its sample is not whole in the bank\n";
  if (plan.first_table_only)
    plan.list_text += "* the bank has " + std::to_string(report.tables) +
                      " tables; this list names table 0 only, as adpack\n"
                      "* builds one table, but every sample is written\n";
  return plan;
}

void add_wav_files(ExtractPlan *plan, unsigned rate) {
  plan->rate = rate;
  for (ExtractFile &file : plan->files)
    file.wav_name = file.name.substr(0, file.name.rfind('.')) + ".wav";
}

std::string path_in(const char *dir, const std::string &name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

// The directory's name as found, so that the files are written, and
// removed, by the names they really have.
int write_extraction(const ExtractPlan &plan, const BankFile *bank,
                     const char *dir, bool replace, RunOutputs *outputs,
                     std::string *error) {
  PlatformFileKind kind = platform_file_kind(dir);
  if (kind == PLATFORM_FILE_OTHER) {
    *error = quoted_name(dir) + " is not a directory";
    return -1;
  }
  std::string found_dir = found_name(dir);
  if (check_names(plan, found_dir.c_str(), replace, error) != 0) return -1;
  if (kind == PLATFORM_FILE_NONE &&
      outputs_make_directory(outputs, found_dir, dir, error) != 0)
    return -1;
  return write_files(plan, bank, found_dir.c_str(), outputs, error);
}
