/*
 * Starts the platform layer, then runs adpcm on the platform's own command line split into words
 * when it supplies one, and on argv otherwise.
 */
#include <string>
#include <vector>

#include "adpcm_tool/run.h"
#include "platform/platform.h"
#include "support/command_line.h"

int main(int argc, char **argv) {
  platform_start();
  const char *line = platform_command_line();
  if (!line) platform_exit(run_adpcm(argc, argv));
  std::vector<std::string> words =
      split_command_line(line, platform_is_lead_byte);
  std::vector<char *> arguments = argument_vector("adpcm", words);
  // The count is the number of words plus one, for the "adpcm" placed ahead of them.
  platform_exit(
      run_adpcm(static_cast<int>(words.size() + 1), arguments.data()));
}
